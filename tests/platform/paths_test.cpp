#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dartlaunch::platform {
namespace {

TEST(Paths, TheProgramDirectoryEndsWithTheSeparator) {
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/opt/tools/dartlaunch", "/opt/tools/"},
      {"/dartlaunch", "/"},
      {"dartlaunch", ""},
      {"/opt/tools/", "/opt/tools/"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
}

TEST(Paths, ReplaceExtensionChangesOnlyTheLastComponent) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/opt/tools/dartlaunch", "/opt/tools/dartlaunch.ini"},
      {"/opt/tools/dartlaunch.bin", "/opt/tools/dartlaunch.ini"},
      {"/opt/tools/dart.launch.bin", "/opt/tools/dart.launch.ini"},
      {"/opt/v1.2/dartlaunch", "/opt/v1.2/dartlaunch.ini"},  // a dot in a directory is no extension
      {"/opt/tools/.dartlaunch", "/opt/tools/.dartlaunch.ini"},  // nor is a hidden file's dot
      {"dartlaunch", "dartlaunch.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceExtension(c.path, ".ini"), c.expected) << c.path;
}

TEST(Paths, OnlyALeadingSlashMakesAPathAbsolute) {
  EXPECT_TRUE(IsAbsolutePath("/etc/x.ini"));
  EXPECT_FALSE(IsAbsolutePath("x.ini"));
  EXPECT_FALSE(IsAbsolutePath("./x.ini"));
  EXPECT_FALSE(IsAbsolutePath(""));
}

TEST(Paths, ExecutablePathNamesThisTestProgramWithoutLinks) {
  const std::string path = ExecutablePath();
  EXPECT_TRUE(IsAbsolutePath(path)) << path;
  EXPECT_EQ(path.substr(DirectoryOf(path).size()), "paths_test");
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
  EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
}

}  // namespace
}  // namespace dartlaunch::platform
