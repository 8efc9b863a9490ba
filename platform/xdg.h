// The freedesktop.org rules for where a user's configuration and well-known
// folders are, as pure functions of the values they are made from. Only the
// POSIX user folder uses them; they are built everywhere, being plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dartlaunch::platform {

// The XDG configuration home, without a trailing separator: `xdgConfigHome`
// when it is set to an absolute path (a relative or empty value is ignored,
// as the base-directory rules require), otherwise `home` + "/.config".
// nullopt when neither gives an absolute path.
std::optional<std::string> ConfigHomeFrom(const std::optional<std::string>& xdgConfigHome,
                                          const std::optional<std::string>& home);

// The folders named in a user-dirs.dirs file (`text`), as pairs of the
// variable (XDG_DESKTOP_DIR, ...) and the absolute path, in file order. A
// value is a double-quoted "$HOME/..." (the home folder put in front) or an
// absolute path; lines of any other form, and comments, are skipped.
std::vector<std::pair<std::string, std::string>> ParseUserDirs(std::string_view text,
                                                               std::string_view home);

}  // namespace dartlaunch::platform
