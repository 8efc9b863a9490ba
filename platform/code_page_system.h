// What the code pages (code_page.cpp, the same on every system) ask of the
// operating system: converting one code page's characters to and from
// Unicode, mapping a character to upper case, and which code page the
// system's settings choose. One implementation per OS: code_page_posix.cpp
// (iconv and the C library's wide-character tables), code_page_win32.cpp
// (MultiByteToWideChar, WideCharToMultiByte and CharUpperBuffW).
// Internal to platform/.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace dartlaunch::code_page_system {

// The Unicode value of a byte or pair that has none.
inline constexpr char32_t kNoChar = 0xFFFFFFFF;

// Decodes the UTF-8 character at s[0] (n >= 1 bytes available), strictly: no
// overlong forms, no surrogates, nothing above U+10FFFF. Returns its length
// and stores its code point; an invalid or truncated sequence yields length 1
// and 0x110000 + s[0]. (Defined in code_page.cpp.)
std::size_t DecodeUtf8(const unsigned char* s, std::size_t n, char32_t* codePoint);

// Converts between one code page other than UTF-8 and Unicode. Each call is
// safe to make from several threads at once.
class Converter {
 public:
  virtual ~Converter() = default;
  // The one character the system makes of `bytes` (1 or 2 of them) alone, or
  // kNoChar when it makes none, more than one, or rejects them.
  virtual char32_t Decode(const unsigned char* bytes, std::size_t n) const = 0;
  // `utf8` in this code page: each invalid UTF-8 byte and each character the
  // page cannot represent becomes '?'. Never an approximation ("e" for "é").
  virtual std::string FromUtf8(std::string_view utf8) const = 0;
};

// A converter for the code page called `name`: "CP932" for the Japanese page
// (whatever it was called), otherwise the given name in upper case. nullptr
// when the system does not know the name.
std::unique_ptr<Converter> OpenConverter(const std::string& name);

// The upper-case form of code point `c` (>= 0x80) by the system's tables;
// `c` itself when it has none.
char32_t UpperCase(char32_t c);

// The name of the code page the system's settings choose for ANSI text (the
// locale's character set, the system's ANSI code page); empty when they
// choose none beyond ASCII.
std::string SystemCodePageName();

}  // namespace dartlaunch::code_page_system
