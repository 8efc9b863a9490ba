/*
 * Converts text between the active code page and UTF-16, with UTF-8 as the step in between, and
 * turns Windows error codes into exceptions. ThrowSystemError pairs a code with SystemCategory;
 * the category gets the message from SystemMessage, which asks Windows and passes the answer
 * through Narrow. Comparing such an error with a std::errc goes through default_error_condition
 * instead.
 */
#include "platform/win32_support.h"

#include <windows.h>

#include "platform/code_page.h"

namespace dartlaunch::platform::win32 {
namespace {

class SystemErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }

  // std::error_code stores an int; the cast gives back the unsigned value Windows expects.
  std::string message(int error) const override { return SystemMessage(static_cast<unsigned long>(error)); }

  // Lets callers test for a std::errc without knowing Windows codes: ERROR_SHARING_VIOLATION and
  // ERROR_LOCK_VIOLATION both equal device_or_resource_busy.
  std::error_condition default_error_condition(int error) const noexcept override {
    switch (static_cast<unsigned long>(error)) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_BAD_NETPATH:
      case ERROR_INVALID_DRIVE:
        return std::errc::no_such_file_or_directory;
      case ERROR_ACCESS_DENIED:
      case ERROR_WRITE_PROTECT:
        return std::errc::permission_denied;
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return std::errc::device_or_resource_busy;
      case ERROR_DISK_FULL:
      case ERROR_HANDLE_DISK_FULL:
        return std::errc::no_space_on_device;
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS:
        return std::errc::file_exists;
      case ERROR_DIRECTORY:
        return std::errc::not_a_directory;
      case ERROR_NOT_ENOUGH_MEMORY:
      case ERROR_OUTOFMEMORY:
        return std::errc::not_enough_memory;
      case ERROR_FILENAME_EXCED_RANGE:
        return std::errc::filename_too_long;
      case ERROR_INVALID_PARAMETER:
        return std::errc::invalid_argument;
      default:
        // An unlisted code stays in this category, so it equals no std::errc.
        return std::error_condition(error, *this);
    }
  }
};

}  // namespace

std::wstring Widen(std::string_view text) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  const std::string utf8 = CodePage::Active().ToUtf8(text);
  // The first call has no buffer and just counts units, the second fills them in. As the length is
  // given, no terminator is counted.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  }
  return CodePage::Active().FromUtf8(utf8);
}

const std::error_category& SystemCategory() {
  // Error codes compare their categories by address, so there must be a single object.
  static const SystemErrorCategory category;
  return category;
}

std::string SystemMessage(unsigned long error) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER Windows allocates the text and stores its address in `buffer`, hence the
  // cast. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments are passed for
  // them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return "error " + std::to_string(error);
  std::wstring text(buffer, length);
  // The buffer came from Windows, so LocalFree releases it, after the text has been copied.
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return Narrow(text);
}

void ThrowSystemError(unsigned long error, const std::string& what) {
  throw std::system_error(static_cast<int>(error), SystemCategory(), what);
}

}  // namespace dartlaunch::platform::win32
