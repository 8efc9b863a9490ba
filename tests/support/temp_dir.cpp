/*
 * Builds paths by plain concatenation, which relies on MakeTemporaryDirectory returning a
 * separator at the end. Files are opened in binary mode, so tests can compare line ends byte for
 * byte. Failed reads and writes are reported through ADD_FAILURE, which lets the test run on.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tests/support/system.h"

namespace dartlaunch::test {

TempDir::TempDir() : path_(MakeTemporaryDirectory()) {}

TempDir::~TempDir() {
  // With an error_code, remove_all reports a file it can't delete there instead of throwing out of
  // the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(std::string_view name) const { return path_ + std::string(name); }

std::string TempDir::Write(std::string_view name, std::string_view content) const {
  const std::string path = File(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
  return path;
}

std::string TempDir::Read(std::string_view name) const { return ReadFileOrFail(File(name)); }

std::string ReadFileOrFail(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace dartlaunch::test
