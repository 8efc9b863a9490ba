// How the argv recorders write a text into their record (recording.cpp reads
// it back): every byte outside "!".."~" and every "%" as %XX (hex), so that
// blanks, line ends and any code page survive a line-based file.
#pragma once

#include <string>

namespace dartlaunch::test {

inline std::string EscapedForRecord(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && byte != '%') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

}  // namespace dartlaunch::test
