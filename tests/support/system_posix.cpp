/*
 * Implements the helpers with mkdtemp, setenv and unsetenv; paths need no translation here, so
 * HostPath returns its argument.
 */
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "tests/support/system.h"

namespace dartlaunch::test {

std::string MakeTemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dartlaunch-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so it gets a writable, null-terminated copy, while
  // pattern stays intact for the error message.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  return std::string(buffer.data()) + "/";
}

void SetEnv(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }

void UnsetEnv(const std::string& name) { unsetenv(name.c_str()); }

std::string HostPath(const std::string& path) { return path; }

bool RunningUnderWine() { return false; }

}  // namespace dartlaunch::test
