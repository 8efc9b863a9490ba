// Text at the edge of the Win32 windows: the controls speak UTF-16, the core
// speaks bytes in the active code page (CodePage::Active()), and the
// front-ends' own captions are UTF-8 literals.
#pragma once

#include <string>
#include <string_view>

namespace dartlaunch::win32 {

// UTF-8 (a caption of the front-end) in UTF-16; invalid bytes become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

// Bytes in the active code page (any text of the core) in UTF-16; invalid
// bytes become U+FFFD.
std::wstring WideFromActive(std::string_view text);

// UTF-16 (a control's text) in the active code page; a character the page
// lacks becomes '?'.
std::string ActiveFromWide(std::wstring_view text);

// UTF-16 in UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace dartlaunch::win32
