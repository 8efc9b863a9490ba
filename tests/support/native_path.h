// Paths in tests are written with "/"; this gives them as the system under
// test writes them, so that what splits a path at its separator (the "%D"
// macro, the program directory) sees the separator it looks for.
#pragma once

#include <string>
#include <string_view>

#include "platform/paths.h"

namespace dartlaunch::test {

// `path` with every "/" replaced by platform::kPathSeparator.
inline std::string NativePath(std::string_view path) {
  std::string out;
  for (const char c : path) {
    if (c == '/') {
      out += platform::kPathSeparator;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace dartlaunch::test
