/*
 * Pins the launcher's user-visible texts exactly, first in UTF-8 and then in a double-byte code
 * page. Each message function gets the target CodePage as its last argument, so the same wording
 * is checked as the bytes a caller would receive.
 */
#include "launcher/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace dartlaunch {
namespace {

TEST(LauncherMessages, ExactTextsInUtf8) {
  const CodePage utf8("UTF-8");
  EXPECT_EQ(SettingsMissingMessage("/opt/dl/dartlaunch.ini", utf8),
            "/opt/dl/dartlaunch.iniが見当たりません。設定ツールを起動します。");
  EXPECT_EQ(AppPathMissingMessage(utf8), "INIファイル「app_path」が正しく記入されてません。");
  EXPECT_EQ(EntryListMissingMessage(utf8), "必要なDATファイルが見当たりません。");
  // An empty reason adds nothing, not even a line break; a non-empty one follows the sentence
  // after a single "\n".
  EXPECT_EQ(EntryListUnreadableMessage("/data/list.dat", "", utf8),
            "ファイル /data/list.dat は開けません");
  EXPECT_EQ(EntryListUnreadableMessage("/data/list.dat", "Permission denied", utf8),
            "ファイル /data/list.dat は開けません\nPermission denied");
  EXPECT_EQ(StartFailedMessage("/no/such/tool /docs/a.txt", "No such file or directory", utf8),
            "/no/such/tool /docs/a.txtを起動できません。\nNo such file or directory");
  // What a screen reader hears for the field and the list.
  EXPECT_EQ(EntryFieldAccessibleName(utf8), "起動する項目");
  EXPECT_EQ(EntryListAccessibleName(utf8), "項目の一覧");
  EXPECT_EQ(DropDownButtonAccessibleName(utf8), "項目の一覧を表示");
  // Zero gets no wording of its own, and large counts carry no digit grouping.
  EXPECT_EQ(EntryCountDescription(0, utf8), "0 件");
  EXPECT_EQ(EntryCountDescription(1000000, utf8), "1000000 件");
}

TEST(LauncherMessages, ConvertedToADoubleByteCodePageAroundPathsKeptAsBytes) {
  const CodePage cp932("CP932");
  const unsigned char expected[] = {0x95, 0x4B, 0x97, 0x76, 0x82, 0xC8, 0x44, 0x41, 0x54, 0x83, 0x74, 0x83, 0x40, 0x83, 0x43, 0x83, 0x8B, 0x82, 0xAA, 0x8C, 0xA9, 0x93, 0x96, 0x82, 0xBD, 0x82, 0xE8, 0x82, 0xDC, 0x82, 0xB9, 0x82, 0xF1, 0x81, 0x42};
  // The array has no terminating NUL, so sizeof is exactly the message's length.
  EXPECT_EQ(EntryListMissingMessage(cp932),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
  // A path already in the code page is inserted byte for byte.
  const std::string path = "/data/\x83\x5C.dat";  // a double-byte name with 0x5C as trail byte
  const std::string text = EntryListUnreadableMessage(path, "", cp932);
  // Searching with both spaces shows that the 0x5C trail byte, a backslash in ASCII, was neither
  // escaped nor converted.
  EXPECT_NE(text.find(" " + path + " "), std::string::npos);
}

}  // namespace
}  // namespace dartlaunch
