// Saving the settings file as only Windows has it: the read-only attribute.
#include "common/settings_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/text.h"
#include "platform/win32_support.h"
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

}  // namespace
}  // namespace dartlaunch
