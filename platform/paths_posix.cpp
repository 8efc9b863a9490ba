/*
 * Handles paths as plain bytes with "/" as the one separator, and asks the kernel through /proc
 * where the running program lives.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace dartlaunch::platform {

const std::string_view kPathSeparator = "/";
const std::string_view kExecutableSuffix = "";
const std::string_view kDefaultTextEditor = "xdg-open";
const std::string_view kSettingsEditorFileName = "dartlaunchopt";

std::string ExecutablePath() {
  // The kernel's link names the executable with every symbolic link resolved.
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      throw std::system_error(errno, std::generic_category(), "/proc/self/exe");
    }
    // readlink cuts a long target short without an error, so a full buffer may hold only part: a
    // 256-byte target takes a second pass with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return std::string(buffer.data(), static_cast<std::size_t>(length));
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // "/usr/bin/x" has its last slash at 8 and gives "/usr/bin/".
  return std::string(path.substr(0, slash + 1));
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  // This dot may belong to a directory: in "a.d/run" it is at 1, before nameStart 4, so ".ini" is
  // appended.
  const std::size_t dot = path.rfind('.');
  // A dot that opens the name (".profile") marks a hidden file, not an extension.
  const bool hasExtension = dot != std::string_view::npos && dot > nameStart;
  std::string result(path.substr(0, hasExtension ? dot : path.size()));
  result.append(extension);
  return result;
}

// front() needs a non-empty view, hence the order.
bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace dartlaunch::platform
