// Settings files and entry lists as Japanese Windows keeps them: CP932 with
// CR LF, names and values whose second bytes are "\", "[" and "]" (表 95 5C,
// ゼ 83 5B, ゾ 83 5D), read and written through the real files. The same
// files give the same results and the same bytes on every system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/launcher_settings.h"
#include "common/settings_file.h"
#include "launcher/entry_list.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::TempDir;

const CodePage& Cp932() {
  static const CodePage page("CP932");
  return page;
}

// `utf8` as CP932 bytes.
std::string Sjis(const char* utf8) { return Cp932().FromUtf8(utf8); }

// The bytes of a file of data/.
std::string Data(const char* name) {
  const std::string path = test::HostPath(std::string(DARTLAUNCH_CP932_DATA) + "/" + name);
  const std::optional<std::string> content = platform::ReadWholeFile(path);
  if (!content) ADD_FAILURE() << "missing " << path;
  return content.value_or("");
}

TEST(Cp932Files, TheLauncherReadsEverySetting) {
  TempDir dir;
  const std::string path = dir.Write("dartlaunch.ini", Data("settings_before.ini"));
  const LauncherSettings s = ReadLauncherSettings(SettingsFile(path));
  EXPECT_EQ(s.app_path, Sjis("C:\\エディタ\\ed.exe %P"));
  EXPECT_EQ(s.dat_path, Sjis("C:\\データ\\表示.dat"));
  EXPECT_EQ(s.shift_app_path, "explorer.exe %D");
  EXPECT_EQ(s.Edit_path, "");
  EXPECT_EQ(s.title_inifile, 1);
  EXPECT_EQ(s.title_inifile_name, 1);
  EXPECT_EQ(s.title_inifile_namestring, Sjis("ソフト一覧　ゾーン"));  // the ASCII blank at its end dropped
  EXPECT_EQ(s.title_combo_value, 0);
  EXPECT_EQ(s.Width, 300);
  EXPECT_EQ(s.Top, 10);
  EXPECT_EQ(s.Left, 20);
  EXPECT_EQ(s.combo_down, 1);
  EXPECT_EQ(s.downcount, 8);
}

// OK in the settings editor without a change writes every value back: the
// file keeps every byte.
TEST(Cp932Files, WritingBackWhatWasReadChangesNoByte) {
  TempDir dir;
  const std::string before = Data("settings_before.ini");
  const std::string path = dir.Write("dartlaunch.ini", before);
  SettingsFile file(path);
  WriteEditorSettings(file, ReadEditorSettings(file));
  file.Commit();
  EXPECT_EQ(dir.Read("dartlaunch.ini"), before);
}

// The settings editor's OK, then the launcher's closing, give exactly the
// bytes of settings_after.ini.
TEST(Cp932Files, EditorAndLauncherWritesGiveTheExpectedBytes) {
  TempDir dir;
  const std::string path = dir.Write("dartlaunch.ini", Data("settings_before.ini"));
  {
    SettingsFile file(path);
    LauncherSettings s = ReadEditorSettings(file);
    s.dat_path = Sjis("C:\\ソフト\\一覧表.dat");
    s.Edit_path = Sjis("C:\\メモ帳\\能.exe");
    s.title_inifile_namestring = Sjis("ゼロ・ゾーン表");
    s.Width = 320;
    s.combo_down = 0;
    WriteEditorSettings(file, s);
    file.Commit();
  }
  {
    SettingsFile file(path);
    WriteLauncherGeometry(file, 320, -5, 1921);
    file.Commit();
  }
  EXPECT_EQ(dir.Read("dartlaunch.ini"), Data("settings_after.ini"));
  const LauncherSettings s = ReadLauncherSettings(SettingsFile(path));
  EXPECT_EQ(s.Edit_path, Sjis("C:\\メモ帳\\能.exe"));
  EXPECT_EQ(s.title_inifile_namestring, Sjis("ゼロ・ゾーン表"));
}

TEST(Cp932Files, TheEntryListIsReadLineByLine) {
  TempDir dir;
  const std::string path = dir.Write("dartlaunch.dat", Data("entries.dat"));
  const EntryList list = EntryList::Load(path, Cp932());
  // The line without "=" has no name.
  const std::vector<std::string> names = {Sjis("メモ帳"), Sjis("表計算"), Sjis("ＭＡＩＬ"), Sjis("ゾーン"),
                                          Sjis("ソ"),     "",             Sjis("ｱｲｳ")};
  ASSERT_EQ(list.Count(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(list.Name(i), names[i]) << i;

  EXPECT_EQ(list.ValueOf(Sjis("表計算")), Sjis("C:\\ソフト\\表.exe"));
  EXPECT_EQ(list.ValueOf(Sjis("ｍａｉｌ")), Sjis("C:\\メール\\mail.exe"));  // full-width letters fold
  EXPECT_EQ(list.ValueOf(Sjis("ソ")), Sjis("C:\\表\\"));
  EXPECT_EQ(list.ValueOf(Sjis("ゾーン")), "");
  EXPECT_EQ(list.ValueOf(Sjis("能書き")), "");  // no "=": never matches
  EXPECT_EQ(list.ValueOf(Sjis("ｱｲｳ")), Sjis("半角"));
  // ソ is 83 5C: a "\" after a lead byte 83 is no prefix of it, and 83 alone is none either.
  EXPECT_EQ(list.FindPrefix(Sjis("表")), 1u);
  EXPECT_EQ(list.FindPrefix("\x83"), EntryList::npos);
  EXPECT_EQ(list.FindPrefix(Sjis("ゾ")), 3u);
}

}  // namespace
}  // namespace dartlaunch
