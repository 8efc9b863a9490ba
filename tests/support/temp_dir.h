// A temporary directory for one test, removed with everything in it when the
// object goes out of scope, with small helpers to write and read files in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dartlaunch::test {

class TempDir {
 public:
  TempDir();   // creates a fresh directory in the system's temporary folder
  ~TempDir();  // removes it recursively
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's path, ending with the separator ("/", or "\" on Windows).
  const std::string& Path() const { return path_; }
  // Path() + name.
  std::string File(std::string_view name) const;
  // Writes `content` to Path() + name (bytes as given) and returns that path.
  std::string Write(std::string_view name, std::string_view content) const;
  // The content of Path() + name; fails the current test when it cannot be read.
  std::string Read(std::string_view name) const;

 private:
  std::string path_;
};

// The whole content of any file (empty string and a test failure when unreadable).
std::string ReadFileOrFail(const std::string& path);

// The names in a directory, sorted (to see, say, that no temporary file is
// left behind).
std::vector<std::string> Names(const std::string& directory);

}  // namespace dartlaunch::test
