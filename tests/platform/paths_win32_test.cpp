// Paths as Windows names them.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace dartlaunch::platform {
namespace {

TEST(Win32Paths, NamesOfThisSystem) {
  EXPECT_EQ(kPathSeparator, "\\");
  EXPECT_EQ(kExecutableSuffix, ".exe");
  EXPECT_EQ(kDefaultTextEditor, "notepad.exe");
  EXPECT_EQ(kSettingsEditorFileName, "dartlaunchopt.exe");
}

TEST(Win32Paths, TheProgramDirectoryEndsWithTheBackslash) {
  // Either kind of slash ends the directory, and the slashes before it stay as they were spelled.
  // The colon is no separator: "C:dartlaunch.exe" has an empty directory, without the drive.
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"C:\\Tools\\dartlaunch.exe", "C:\\Tools\\"},
      {"C:\\dartlaunch.exe", "C:\\"},
      {"\\\\server\\share\\dl\\dartlaunch.exe", "\\\\server\\share\\dl\\"},
      {"C:\\My Tools/sub\\dartlaunch.exe", "C:\\My Tools/sub\\"},
      {"C:dartlaunch.exe", ""},
      {"dartlaunch.exe", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
}

// The old extension goes whatever its case, while the stem keeps its own: "DARTLAUNCH.EXE" becomes
// "DARTLAUNCH.ini".
TEST(Win32Paths, ReplaceExtensionChangesOnlyTheLastComponent) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\Tools\\dartlaunch.exe", "C:\\Tools\\dartlaunch.ini"},
      {"C:\\Tools\\DARTLAUNCH.EXE", "C:\\Tools\\DARTLAUNCH.ini"},
      {"C:\\v1.2\\dartlaunch", "C:\\v1.2\\dartlaunch.ini"},  // a dot in a folder is no extension
      {"C:\\Tools\\dart.launch.exe", "C:\\Tools\\dart.launch.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceExtension(c.path, ".ini"), c.expected) << c.path;
}

// The second byte of 表 (0x95 0x5C) and of ソ (0x83 0x5C) is the backslash's
// byte; it never separates.
TEST(Win32Paths, ASecondByte5CIsNoSeparator) {
  if (!CodePage::Active().IsDoubleByte()) GTEST_SKIP() << "needs the ANSI code page 932";
  // Two 0x5C bytes follow 0x95 here: the first completes the character, the second separates. In
  // the next two paths the final 0x5C belongs to the character, so a search by single bytes would
  // wrongly return the whole string as the directory.
  EXPECT_EQ(DirectoryOf("C:\\\x95\x5C\\dl.exe"), "C:\\\x95\x5C\\");
  EXPECT_EQ(DirectoryOf("C:\\\x83\x5C"), "C:\\");
  EXPECT_EQ(DirectoryOf("\x83\x5C"), "");
  EXPECT_EQ(ReplaceExtension("C:\\a.b\\\x83\x5C", ".ini"), "C:\\a.b\\\x83\x5C.ini");
}

// Absolute is meant more widely than fully qualified: "D:x.ini" and "\x.ini" count although
// Windows completes them from a current directory or drive. A drive must be a letter, so "1:x.ini"
// is relative.
TEST(Win32Paths, DrivesRootsAndSharesAreAbsolute) {
  for (const char* path : {"C:\\x.ini", "c:/x.ini", "\\\\server\\share\\x.ini", "\\x.ini", "/x.ini", "D:x.ini"}) {
    EXPECT_TRUE(IsAbsolutePath(path)) << path;
  }
  for (const char* path : {"x.ini", "conf\\x.ini", ".\\x.ini", "..\\x.ini", "", "1:x.ini"}) {
    EXPECT_FALSE(IsAbsolutePath(path)) << path;
  }
}

TEST(Win32Paths, ExecutablePathIsAFullWindowsPath) {
  const std::string path = ExecutablePath();
  // The size is checked first because substr throws when its start lies beyond the end of the
  // string.
  ASSERT_GE(path.size(), 3u) << path;
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(path.find('/'), std::string::npos) << path;
}

}  // namespace
}  // namespace dartlaunch::platform
