// The text encoding that files and the programs' own texts are kept in.
//
// Text inside the core is bytes in the active code page. This class knows where
// the characters of such bytes begin and end, how a character maps to upper
// case, and how to convert to and from UTF-8 for the user interface. Conversion
// and case mapping are the system's: on POSIX systems the C library's iconv and
// its wide-character tables (a UTF-8 C locale object, independent of the
// process locale); on Windows MultiByteToWideChar, WideCharToMultiByte and
// CharUpperBuffW.
//
// Supported fully: UTF-8 and CP932 (Shift-JIS as written by Japanese Windows).
// Any other name the system knows is treated as a single-byte code page (on
// Windows only pages that are single-byte are taken: "CP1252",
// "WINDOWS-1251", "ISO-8859-15", ...).
// Invalid or truncated sequences are never an error: each such byte is a
// character of its own, compares equal only to itself and converts to U+FFFD.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace dartlaunch {

class CodePage {
 public:
  // `name` is a name such as "UTF-8", "CP932", "SHIFT_JIS" or "ISO-8859-1"
  // (case does not matter). Throws std::invalid_argument when the system
  // cannot convert from or to it.
  explicit CodePage(std::string_view name);
  ~CodePage();
  CodePage(CodePage&&) noexcept;
  CodePage& operator=(CodePage&&) noexcept;
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  // The code page of this process: DARTLAUNCH_CODEPAGE when set and known,
  // otherwise the system's choice (POSIX: the character set of the user's
  // locale, LC_CTYPE; Windows: the ANSI code page, GetACP), otherwise UTF-8.
  // Determined once, on first use.
  static const CodePage& Active();

  // The canonical name, e.g. "UTF-8" or "CP932"; other pages keep the name
  // they were given, in upper case.
  const std::string& Name() const;
  bool IsUtf8() const;
  bool IsDoubleByte() const;  // CP932 family: lead byte + trail byte

  // Byte length (>= 1) of the character that starts at text[pos]; 1 for a byte
  // that does not start a valid character. Requires pos < text.size().
  std::size_t CharLength(std::string_view text, std::size_t pos) const;

  // The upper-case form of the character at text[pos], as a number that is
  // equal for two characters exactly when they are the same ignoring case.
  // Stores the character's byte length in *length. An invalid byte b yields
  // 0x110000 + b, which equals nothing but that same byte.
  char32_t FoldedChar(std::string_view text, std::size_t pos, std::size_t* length) const;

  // For the user interface's edge only.
  std::string ToUtf8(std::string_view bytes) const;  // invalid bytes become U+FFFD
  std::string FromUtf8(std::string_view utf8) const; // unrepresentable characters become '?'

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dartlaunch
