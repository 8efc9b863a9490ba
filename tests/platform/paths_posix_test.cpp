// Paths as POSIX systems name them.
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dartlaunch::platform {
namespace {

TEST(PosixPaths, NamesOfThisSystem) {
  EXPECT_EQ(kPathSeparator, "/");
  EXPECT_EQ(kExecutableSuffix, "");
  EXPECT_EQ(kDefaultTextEditor, "xdg-open");
}

// The empty string counts as relative, so the check has to cope with a path that has no first
// character.
TEST(PosixPaths, OnlyALeadingSlashMakesAPathAbsolute) {
  EXPECT_TRUE(IsAbsolutePath("/etc/x.ini"));
  EXPECT_FALSE(IsAbsolutePath("x.ini"));
  EXPECT_FALSE(IsAbsolutePath("./x.ini"));
  EXPECT_FALSE(IsAbsolutePath(""));
}

TEST(PosixPaths, ExecutablePathIsTheFileItselfNotALink) {
  const std::string path = ExecutablePath();
  EXPECT_TRUE(IsAbsolutePath(path)) << path;
  EXPECT_EQ(path.substr(DirectoryOf(path).size()), "paths_posix_test");
  struct stat info {};
  // lstat looks at the name itself, so the S_ISREG check fails if ExecutablePath returns a
  // symbolic link. With stat the link's target would be reported and the difference would go
  // unnoticed.
  ASSERT_EQ(::lstat(path.c_str(), &info), 0) << path;
  EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
}

}  // namespace
}  // namespace dartlaunch::platform
