// Saving the settings file as only Windows has it: the read-only attribute and
// CR LF line ends in a file that has none of its own.
#include "common/settings_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/text.h"
#include "platform/win32_support.h"
#include "tests/support/new_file_line_ends.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::TempDir;

TEST(SettingsFileWrite, AFileWithTheReadOnlyAttributeIsRefusedWithTheSystemsReason) {
  TempDir dir;
  const std::string path = dir.Write("read-only.ini", "[Pos]\r\nWidth=300\r\n");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  SettingsFile file(path);
  file.WriteInteger("Pos", "Width", 640);
  try {
    file.Commit();
    ADD_FAILURE() << "a read-only file was written";
  } catch (const SettingsWriteError& error) {
    EXPECT_EQ(error.reason(), platform::win32::SystemMessage(ERROR_ACCESS_DENIED));
    EXPECT_EQ(std::string(error.what()), path + SourceText(" に書き込めません\n") + error.reason());
  }
  EXPECT_EQ(dir.Read("read-only.ini"), "[Pos]\r\nWidth=300\r\n");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file without line ends of its own gets those of Windows' own text files,
// as the system's profile functions write them.
TEST(SettingsFileWrite, NewLinesOfAFileWithoutLineEndsEndInCrLf) { test::ExpectNewLinesEndAs("\r\n", "\n"); }

}  // namespace
}  // namespace dartlaunch
