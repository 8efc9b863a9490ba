// Paths on Windows. A path is bytes in the active code page, so the
// separators are looked for character by character: the second byte of a
// double-byte character can be 0x5C, the backslash ("表" is 0x95 0x5C).
#include "platform/paths.h"

#include <windows.h>

#include <string>

#include "platform/code_page.h"
#include "platform/win32_support.h"

namespace dartlaunch::platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The index just past the last separator of `path` (both "\" and "/" count,
// as for the system); 0 when there is none.
std::size_t NameStart(std::string_view path) {
  const CodePage& codePage = CodePage::Active();
  std::size_t start = 0;
  for (std::size_t pos = 0; pos < path.size(); pos += codePage.CharLength(path, pos)) {
    if (IsSeparator(path[pos])) start = pos + 1;
  }
  return start;
}

}  // namespace

const std::string_view kPathSeparator = "\\";
const std::string_view kExecutableSuffix = ".exe";
const std::string_view kDefaultTextEditor = "notepad.exe";
const std::string_view kSettingsEditorFileName = "dartlaunchopt.exe";

std::string ExecutablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) win32::ThrowSystemError(GetLastError(), "GetModuleFileNameW");
    if (length < buffer.size()) {
      buffer.resize(length);
      return win32::Narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);  // cut short: try again with more room
  }
}

std::string DirectoryOf(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const std::size_t nameStart = NameStart(path);
  const std::size_t dot = path.rfind('.');  // 0x2E is never the second byte of a character
  // A dot that opens the name (".profile") marks a hidden file, not an extension.
  const bool hasExtension = dot != std::string_view::npos && dot > nameStart;
  std::string result(path.substr(0, hasExtension ? dot : path.size()));
  result.append(extension);
  return result;
}

bool IsAbsolutePath(std::string_view path) {
  // "C:\x", "\\server\share\x" and "\x" (the current drive's root) name the
  // same file from any directory; so does "C:x" for joining's sake: put
  // after a directory it would name nothing.
  if (path.empty()) return false;
  if (IsSeparator(path[0])) return true;
  const char drive = path[0];
  return path.size() >= 2 && path[1] == ':' && ((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'));
}

}  // namespace dartlaunch::platform
