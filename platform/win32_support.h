// Helpers the Windows files of platform/ share: text between the active code
// page and the wide (UTF-16) API, and the system's error codes and messages.
// Internal to platform/; Windows only.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace dartlaunch::platform::win32 {

// `text` (bytes in the active code page) in UTF-16; an invalid byte becomes U+FFFD.
std::wstring Widen(std::string_view text);

// `text` in the active code page; a character the page lacks becomes '?'.
std::string Narrow(std::wstring_view text);

// The category of the system's error codes (GetLastError): message() is the
// system's text for the code (FormatMessage, in the user's language, in the
// active code page, without the line end), and the common codes compare
// equal to their std::errc (ERROR_FILE_NOT_FOUND to no_such_file_or_directory,
// ERROR_ACCESS_DENIED to permission_denied, and so on).
const std::error_category& SystemCategory();

// The system's text for error code `error`, as SystemCategory().message().
std::string SystemMessage(unsigned long error);

// Throws std::system_error for `error` in SystemCategory(), `what` (a path)
// leading its message.
[[noreturn]] void ThrowSystemError(unsigned long error, const std::string& what);

}  // namespace dartlaunch::platform::win32
