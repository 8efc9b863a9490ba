// Expected file contents written with LF that stand for the system's line end.
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace dartlaunch::test {

// `text` with each LF as the system's line end (platform::TextLineEnd): what
// the settings file writer puts into a file that has no line end of its own
// (a new or empty file).
template <typename Char>
std::basic_string<Char> WithSystemLineEnds(std::basic_string_view<Char> text) {
  std::basic_string<Char> result;
  for (const Char c : text) {
    if (c != Char('\n')) {
      result.push_back(c);
      continue;
    }
    for (const char end : platform::TextLineEnd()) result.push_back(static_cast<Char>(end));
  }
  return result;
}

inline std::string WithSystemLineEnds(const char* text) { return WithSystemLineEnds(std::string_view(text)); }

inline std::u16string WithSystemLineEnds(const char16_t* text) {
  return WithSystemLineEnds(std::u16string_view(text));
}

}  // namespace dartlaunch::test
