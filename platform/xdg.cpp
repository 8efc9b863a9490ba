/*
 * Derives the configuration home and the well-known folders from its arguments alone, reading
 * neither environment nor files. Paths come back without trailing slashes, the root excepted, so
 * callers can append "/name" or compare them directly.
 */
#include "platform/xdg.h"

namespace dartlaunch::platform {
namespace {

bool Absolute(const std::optional<std::string>& path) { return path && !path->empty() && path->front() == '/'; }

// Stops at one character, so that "/" stays the root.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<std::string> ConfigHomeFrom(const std::optional<std::string>& xdgConfigHome,
                                          const std::optional<std::string>& home) {
  if (Absolute(xdgConfigHome)) return WithoutTrailingSlashes(*xdgConfigHome);
  if (Absolute(home)) {
    const std::string base = WithoutTrailingSlashes(*home);
    // A home of "/" gives "/.config", not "//.config".
    return (base == "/" ? std::string() : base) + "/.config";
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> ParseUserDirs(std::string_view text,
                                                               std::string_view home) {
  std::vector<std::pair<std::string, std::string>> folders;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A last line without a line end is read too: substr with npos takes the rest. Trimming also
    // drops the "\r" of a CRLF file.
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

    const std::size_t equals = line.find('=');
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
    const std::string_view name = Trimmed(line.substr(0, equals));
    std::string_view value = Trimmed(line.substr(equals + 1));
    // The length test keeps a lone quote, which is both first and last character, from making
    // size() - 2 wrap around.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);

    std::string path;
    constexpr std::string_view kHome = "$HOME";
    // The character after $HOME must be a slash, or "$HOMEwork" would match.
    if (value.substr(0, kHome.size()) == kHome &&
        (value.size() == kHome.size() || value[kHome.size()] == '/')) {
      path = std::string(home) + std::string(value.substr(kHome.size()));
    } else if (!value.empty() && value.front() == '/') {
      path = std::string(value);
    } else {
      continue;
    }
    // "$HOME/" becomes the home folder without its slash, which Places recognises as a folder
    // turned off.
    folders.emplace_back(std::string(name), WithoutTrailingSlashes(std::move(path)));
  }
  return folders;
}

}  // namespace dartlaunch::platform
