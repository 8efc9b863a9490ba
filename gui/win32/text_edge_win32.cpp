/*
 * UTF-8 is the hub: the system converts between it and UTF-16, and CodePage between it and the
 * active code page. A conversion the system refuses yields an empty string.
 */
#include "gui/win32/text_edge_win32.h"

#include <windows.h>

#include "platform/code_page.h"

namespace dartlaunch::win32 {

std::wstring WideFromUtf8(std::string_view utf8) {
  // The system call treats a zero length as an error.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // Measures only. With an explicit length no terminator is counted, so units is the exact size of
  // the result.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
  return wide;
}

std::wstring WideFromActive(std::string_view text) {
  return WideFromUtf8(CodePage::Active().ToUtf8(text));
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Measured first because one UTF-16 unit can take up to three bytes.
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::string ActiveFromWide(std::wstring_view text) {
  return CodePage::Active().FromUtf8(Utf8FromWide(text));
}

}  // namespace dartlaunch::win32
