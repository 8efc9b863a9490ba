/*
 * Checks how launcher settings travel between an ini file and the settings struct, using files in
 * a temporary directory. Reading tests put the same text through both programs' readers and expect
 * equal results, defaults included. Writing tests queue values on a SettingsFile, call Commit and
 * then compare the bytes on disk, because the two programs write different keys and must leave the
 * rest alone. The last test shows that a refused value blocks the whole batch.
 */
#include "common/launcher_settings.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/system_line_ends.h"
#include "tests/support/temp_dir.h"
#include "common/text.h"

namespace dartlaunch {
namespace {

using test::TempDir;

using Reader = LauncherSettings (*)(const SettingsFile&);
// Both readers share one signature, so a single loop holds them to the same expectations; the name
// tells in a failure message which one broke.
const struct {
  const char* name;
  Reader read;
} kReaders[] = {{"launcher", ReadLauncherSettings}, {"settings editor", ReadEditorSettings}};

TEST(ReadSettings, EveryKeyReachesItsField) {
  TempDir dir;
  // Written by hand: other letter case, blanks, a quoted template, sections in
  // an order of their own.
  const std::string path = dir.Write("full.ini",
                                     "[COMBO]\r\ncombo_down=1\r\nDOWNCOUNT=12\r\n"
                                     "[PATH]\r\nAPP_PATH = \"%P\"\r\ndat_path=/home/u/list.dat\r\n"
                                     "shift_app_path=xdg-open \"%D\"\r\nedit_path=/usr/bin/gedit\r\n"
                                     "[Title]\r\ntitle_inifile=2\r\ntitle_inifile_name=-1\r\n"
                                     "title_inifile_namestring=Work\r\ntitle_combo_value=1\r\n"
                                     "[pos]\r\nWidth=0x12C\r\nTop=-40\r\nLeft=$10\r\n");
  for (const auto& reader : kReaders) {
    const LauncherSettings s = reader.read(SettingsFile(path));
    // The file has "%P" in quotes: one pair enclosing the whole value is taken off.
    EXPECT_EQ(s.app_path, "%P") << reader.name;
    EXPECT_EQ(s.dat_path, "/home/u/list.dat") << reader.name;
    // These quotes enclose only the end of the value, so they stay.
    EXPECT_EQ(s.shift_app_path, "xdg-open \"%D\"") << reader.name;
    EXPECT_EQ(s.Edit_path, "/usr/bin/gedit") << reader.name;
    EXPECT_TRUE(IsOn(s.title_inifile)) << reader.name << ": 2 counts as on";
    EXPECT_FALSE(IsOn(s.title_inifile_name)) << reader.name << ": -1 counts as off";
    EXPECT_EQ(s.title_inifile_namestring, "Work") << reader.name;
    EXPECT_EQ(s.title_combo_value, 1) << reader.name;
    // Written as 0x12C: 256 + 32 + 12 = 300. Left below comes from $10, which is 16.
    EXPECT_EQ(s.Width, 300) << reader.name;
    EXPECT_EQ(s.Top, -40) << reader.name;
    EXPECT_EQ(s.Left, 16) << reader.name;
    EXPECT_EQ(s.combo_down, 1) << reader.name;
    EXPECT_EQ(s.downcount, 12) << reader.name;
  }
}

// An unusable number falls back to its own default and leaves its neighbours alone: with an empty
// downcount the result is 5, yet combo_down=1 is still read. The section counts too, as
// downcount=9 under [title] is ignored.
TEST(ReadSettings, MissingOrUnusableValuesGiveTheDefaults) {
  const struct {
    const char* what;
    const char* content;
    std::int32_t width;
    std::int32_t downcount;
    std::int32_t comboDown;
  } cases[] = {
      {"no file content", "", 200, 5, 0},
      {"Width as $12C", "[Pos]\nWidth=$12C\n", 300, 5, 0},
      {"Width as abc", "[Pos]\nWidth=abc\n", 200, 5, 0},
      {"empty downcount", "[combo]\ncombo_down=1\ndowncount=\n", 200, 5, 1},
      {"no combo section", "[Pos]\nWidth=250\n[title]\ndowncount=9\n", 250, 5, 0},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("defaults.ini", c.content);
    for (const auto& reader : kReaders) {
      const LauncherSettings s = reader.read(SettingsFile(path));
      EXPECT_EQ(s.Width, c.width) << c.what << ", " << reader.name;
      EXPECT_EQ(s.downcount, c.downcount) << c.what << ", " << reader.name;
      EXPECT_EQ(s.combo_down, c.comboDown) << c.what << ", " << reader.name;
      // No row sets Top or app_path, so these are the plain defaults.
      EXPECT_EQ(s.Top, 0) << c.what;
      EXPECT_EQ(s.app_path, "") << c.what;
    }
  }
}

LauncherSettings EditedSettings() {
  LauncherSettings s;
  // Starts and ends with a quote, the awkward case for a reader that strips an enclosing pair: the
  // writer has to add another pair around it.
  s.app_path = "\"/opt/My Apps/ed\" \"%P\"";
  s.dat_path = "/home/u/list.dat";
  s.shift_app_path = "xdg-open \"%D\"";
  // Empty on purpose: the key must still be written, as "Edit_path=".
  s.Edit_path = "";
  s.title_inifile = 1;
  s.title_inifile_name = 0;
  s.title_inifile_namestring = "Work";
  s.title_combo_value = 1;
  s.Width = 320;
  s.Top = 111;  // never written by the settings editor
  s.Left = 222;
  s.combo_down = 1;
  s.downcount = 8;
  return s;
}

// Settings compare equal only when every key is: one changed key makes them
// differ, whichever it is.
TEST(LauncherSettingsEquality, EveryKeyCounts) {
  // The list is kept by hand, so a new field of the struct is covered only once it has an entry
  // here. The lambdas capture nothing, which lets them convert to plain function pointers.
  const std::vector<void (*)(LauncherSettings&)> changes = {
      [](LauncherSettings& s) { s.app_path += "x"; },
      [](LauncherSettings& s) { s.dat_path += "x"; },
      [](LauncherSettings& s) { s.shift_app_path += "x"; },
      [](LauncherSettings& s) { s.Edit_path += "x"; },
      [](LauncherSettings& s) { ++s.title_inifile; },
      [](LauncherSettings& s) { ++s.title_inifile_name; },
      [](LauncherSettings& s) { s.title_inifile_namestring += "x"; },
      [](LauncherSettings& s) { ++s.title_combo_value; },
      [](LauncherSettings& s) { ++s.Width; },
      [](LauncherSettings& s) { ++s.Top; },
      [](LauncherSettings& s) { ++s.Left; },
      [](LauncherSettings& s) { ++s.combo_down; },
      [](LauncherSettings& s) { ++s.downcount; },
  };
  const LauncherSettings base;
  EXPECT_TRUE(base == LauncherSettings());
  for (std::size_t i = 0; i < changes.size(); ++i) {
    // Starts from the defaults again each time, so exactly one field differs from base.
    LauncherSettings changed;
    changes[i](changed);
    EXPECT_TRUE(base != changed) << "key " << i;
  }
}

TEST(WriteSettings, EachProgramWritesItsKeysInItsOrder) {
  TempDir dir;
  SettingsFile launcher(dir.File("launcher.ini"));
  // The arguments are width, top and left, in the order of the lines expected below.
  WriteLauncherGeometry(launcher, 300, -5, 1920);
  launcher.Commit();
  // New files: the system's line ends.
  EXPECT_EQ(dir.Read("launcher.ini"), test::WithSystemLineEnds("[Pos]\nWidth=300\nTop=-5\nLeft=1920\n"));

  SettingsFile editor(dir.File("editor.ini"));
  WriteEditorSettings(editor, EditedSettings());
  editor.Commit();
  // Top=111 and Left=222 from the struct must not appear: under [Pos] the editor writes Width
  // alone.
  EXPECT_EQ(dir.Read("editor.ini"), test::WithSystemLineEnds(
            "[Path]\n"
            "app_path=\"\"/opt/My Apps/ed\" \"%P\"\"\n"
            "dat_path=/home/u/list.dat\n"
            "shift_app_path=xdg-open \"%D\"\n"
            "Edit_path=\n"
            "[Pos]\n"
            "Width=320\n"
            "[title]\n"
            "title_inifile=1\n"
            "title_inifile_name=0\n"
            "title_inifile_namestring=Work\n"
            "title_combo_value=1\n"
            "[combo]\n"
            "combo_down=1\n"
            "downcount=8\n"));
  // Reading back removes the added outer pair of quotes, so the value survives the round trip
  // unchanged.
  EXPECT_EQ(ReadEditorSettings(SettingsFile(dir.File("editor.ini"))).app_path,
            EditedSettings().app_path);
}

// Only the Width line of [Pos] may change, from 200 to 320. The odd spacing, the CRLF line ends
// and the comment line must survive.
TEST(WriteSettings, TheEditorKeepsTopAndLeftByteForByte) {
  TempDir dir;
  const std::string before =
      "[Path]\r\napp_path=old\r\n"
      "[Pos]\r\nWidth=200\r\n  Top =  0x10  \r\nLeft=-7 \r\n; placed by the launcher\r\n";
  const std::string path = dir.Write("app.ini", before);
  SettingsFile file(path);
  WriteEditorSettings(file, EditedSettings());
  file.Commit();
  const std::string after = dir.Read("app.ini");
  // One search over the whole stretch also proves that the lines kept their order and that nothing
  // was inserted between them.
  EXPECT_NE(after.find("[Pos]\r\nWidth=320\r\n  Top =  0x10  \r\nLeft=-7 \r\n; placed by the launcher\r\n"),
            std::string::npos)
      << after;
  // The struct held 111 and 222, so 16 and -7 can only come from the kept lines. The blank after
  // -7 does no harm here, though ParseInteger by itself refuses trailing blanks.
  const LauncherSettings s = ReadLauncherSettings(SettingsFile(path));
  EXPECT_EQ(s.Top, 16);
  EXPECT_EQ(s.Left, -7);
  EXPECT_EQ(s.downcount, 8);
}

TEST(WriteSettings, ARefusedValueLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string before = "[Path]\napp_path=old\n[Pos]\nWidth=200\n";
  const std::string path = dir.Write("app.ini", before);
  LauncherSettings s = EditedSettings();
  s.title_inifile_namestring = "two\nlines";  // after the Path keys in the batch
  SettingsFile file(path);
  try {
    WriteEditorSettings(file, s);
    FAIL() << "a value with a line end was accepted";
  } catch (const SettingsWriteError& error) {
    // rfind with position 0 can match only at the start, so this demands that the message begin
    // with the file's path.
    EXPECT_EQ(std::string(error.what()).rfind(path + SourceText(" に書き込めません"), 0), 0u) << error.what();
  }
  // The refusal sticks to the SettingsFile: even a caller that swallowed the first exception
  // cannot commit the keys accepted before the bad one.
  EXPECT_THROW(file.Commit(), SettingsWriteError);
  // app_path is still "old", although its new value came earlier in the batch than the refused
  // one.
  EXPECT_EQ(dir.Read("app.ini"), before);
}

}  // namespace
}  // namespace dartlaunch
