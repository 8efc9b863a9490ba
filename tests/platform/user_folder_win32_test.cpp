// The user's folder on Windows: there is none (the programs keep their files
// beside themselves), yet the folder operations work on names in the active
// code page, as on POSIX.
#include "platform/user_folder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch::platform {
namespace {

using test::ReadFileOrFail;
using test::TempDir;

TEST(SystemUserFolders, ThereIsNoFolderOfTheUsersAndNoPlaces) {
  EXPECT_EQ(SystemUserFolders().UserFilesDirectory("dartlaunch"), std::nullopt);
  EXPECT_TRUE(SystemUserFolders().Places().empty());
}

TEST(SystemUserFolders, FolderOperationsTakeNamesInTheActiveCodePage) {
  const std::string name = CodePage::Active().FromUtf8("\xE8\xA8\xAD\xE5\xAE\x9A");  // 設定
  if (name.find('?') != std::string::npos) GTEST_SKIP() << CodePage::Active().Name() << " cannot spell the name";
  TempDir dir;
  UserFolderSystem& system = SystemUserFolders();
  system.CreateDirectories(dir.File(name + "\\" + name));
  const std::string temporary = system.CreateTemporaryDirectory(dir.File(name + "\\seed.new-"));
  system.WriteNewFile(temporary + "\\" + name + ".ini", "[Path]\r\n");
  EXPECT_EQ(ReadFileOrFail(temporary + "\\" + name + ".ini"), "[Path]\r\n");
  EXPECT_THROW(system.WriteNewFile(temporary + "\\" + name + ".ini", "other"), PathError);
  EXPECT_TRUE(system.IsFolder(dir.File(name + "\\" + name)));
  EXPECT_FALSE(system.IsFolder(temporary + "\\" + name + ".ini"));
  EXPECT_FALSE(system.IsFolder(dir.File(name + "\\missing")));

  // The wide API sees the characters the name spells.
  std::wstring wide;
  for (const char c : dir.Path()) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));  // ASCII folder
  EXPECT_NE(GetFileAttributesW((wide + L"\u8A2D\u5B9A\\\u8A2D\u5B9A").c_str()), INVALID_FILE_ATTRIBUTES);

  EXPECT_FALSE(system.RenameIfAbsent(temporary, dir.File(name + "\\" + name)));
  EXPECT_TRUE(system.RenameIfAbsent(temporary, dir.File(name + "\\done")));
  EXPECT_TRUE(system.Exists(dir.File(name + "\\done\\" + name + ".ini")));
  EXPECT_FALSE(system.Exists(temporary));
  system.RemoveTree(dir.File(name));
  EXPECT_FALSE(system.Exists(dir.File(name)));
}

}  // namespace
}  // namespace dartlaunch::platform
