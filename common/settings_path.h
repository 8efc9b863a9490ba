// How each program finds its settings file from its command line.
#pragma once

#include <string>
#include <vector>

namespace dartlaunch {

// The default settings file name of the settings editor.
inline constexpr const char* kDefaultSettingsName = "dartlaunch.ini";

enum class SettingsUser { Launcher, SettingsEditor };

struct SettingsLocation {
  std::string path;  // the settings file to open
  std::string name;  // the first argument as given; launcher: empty without
                     // one, settings editor: kDefaultSettingsName without one
};

// `executablePath` is the running program's full path; `arguments` exclude the
// program name, and only the first one is used.
// Launcher: without an argument, `executablePath` with its extension replaced
// by ".ini"; with one, the program directory followed by the argument.
// Settings editor: the program directory followed by the name.
// An absolute argument is used as it stands.
SettingsLocation ResolveSettingsPath(SettingsUser user, const std::string& executablePath,
                                     const std::vector<std::string>& arguments);

// The settings editor's rule for a name chosen later: `programDirectory`
// (ending with the separator) followed by `name`, or `name` when absolute.
std::string SettingsPathInDirectory(const std::string& programDirectory, const std::string& name);

}  // namespace dartlaunch
