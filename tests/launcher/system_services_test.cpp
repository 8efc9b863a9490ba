// The launcher on real files: what start-up reads and what closing writes.
#include "launcher/system_services.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "common/settings_file.h"
#include "launcher/launcher.h"
#include "launcher/messages.h"
#include "tests/launcher/launcher_fakes.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::TempDir;

// Settings written by hand: other letter case, comments, blank lines, CR LF
// line ends, a section the launcher does not know.
const char kHandWritten[] =
    "; launcher settings\r\n"
    "[PATH]\r\n"
    "APP_PATH=\"open %P\"\r\n"
    "dat_path=\r\n"
    "\r\n"
    "[Pos]\r\n"
    "Width=0x12C\r\n"
    "Top=10\r\n"
    "Left=$14\r\n"
    "; kept\r\n"
    "\r\n"
    "[other]\r\n"
    "x=1\r\n";

// What kHandWritten must become once the geometry {250, -30, 1920} is written. Only the three
// numbers under [Pos] differ: 0x12C becomes 250, 10 becomes -30 and $14 becomes 1920, all in plain
// decimal. Comments, blank lines, CR LF ends, key order and the unknown section stay byte for
// byte.
const char kAfterClosing[] =
    "; launcher settings\r\n"
    "[PATH]\r\n"
    "APP_PATH=\"open %P\"\r\n"
    "dat_path=\r\n"
    "\r\n"
    "[Pos]\r\n"
    "Width=250\r\n"
    "Top=-30\r\n"
    "Left=1920\r\n"
    "; kept\r\n"
    "\r\n"
    "[other]\r\n"
    "x=1\r\n";

// Section and key names match in any letter case, and the quotes around app_path are dropped.
// Numbers may be hexadecimal in two notations: 0x12C is 300 and $14 is 20.
TEST(SystemSettingsAccess, ReadsHandWrittenSettings) {
  TempDir dir;
  const std::string path = dir.Write("dartlaunch.ini", kHandWritten);
  SystemSettingsAccess access;
  const LauncherSettings settings = access.Read(path);
  EXPECT_EQ(settings.app_path, "open %P");
  EXPECT_EQ(settings.Width, 300);
  EXPECT_EQ(settings.Top, 10);
  EXPECT_EQ(settings.Left, 20);
  // The text has no downcount key, so 5 is the value a missing key yields.
  EXPECT_EQ(settings.downcount, 5);
}

TEST(SystemSettingsAccess, GeometryWriteChangesTheThreeValuesAndNothingElse) {
  TempDir dir;
  const std::string path = dir.Write("dartlaunch.ini", kHandWritten);
  SystemSettingsAccess access;
  // The order is width, top, left; the negative top must survive as a signed number.
  access.WriteGeometry(path, {250, -30, 1920});
  EXPECT_EQ(dir.Read("dartlaunch.ini"), kAfterClosing);
}

TEST(SystemSettingsAccess, GeometryWriteAddsAMissingPosSection) {
  TempDir dir;
  const std::string path = dir.Write("dartlaunch.ini", "[Path]\napp_path=x %P\n");
  SystemSettingsAccess access;
  access.WriteGeometry(path, {200, 0, 0});
  // The new section goes at the end and uses LF, as the rest of this file does.
  EXPECT_EQ(dir.Read("dartlaunch.ini"), "[Path]\napp_path=x %P\n[Pos]\nWidth=200\nTop=0\nLeft=0\n");
}

TEST(SystemSettingsAccess, RefusedWriteNamesTheFile) {
  TempDir dir;
  // The parent directory does not exist, so the file cannot be created, whatever rights the user
  // running the test has.
  const std::string path = dir.File("no-such-directory/dartlaunch.ini");
  SystemSettingsAccess access;
  try {
    access.WriteGeometry(path, {200, 0, 0});
    FAIL() << "the write should have been refused";
  } catch (const SettingsWriteError& error) {
    EXPECT_EQ(error.path(), path);
    // With a start position of 0, rfind can match only at index 0, so this checks that the message
    // begins with the path.
    EXPECT_EQ(std::string(error.what()).rfind(path, 0), 0u) << error.what();
  }
}

TEST(SystemLauncherFiles, ChecksAndLoadsTheEntryList) {
  TempDir dir;
  // The last line has no line end and must still count as an entry.
  const std::string path = dir.Write("list.dat", "mail=/var/mail\r\ndocs=/usr/share/doc");
  SystemLauncherFiles files;
  EXPECT_TRUE(files.Exists(path));
  EXPECT_FALSE(files.Exists(dir.File("missing.dat")));
  EXPECT_FALSE(files.Exists(dir.Path()));  // a directory is no file
  // ... yet something is there: loading it says what is wrong with it.
  EXPECT_TRUE(files.PathExists(dir.Path()));
  EXPECT_FALSE(files.PathExists(dir.File("missing.dat")));
  const std::shared_ptr<const EntryList> entries = files.LoadEntryList(path);
  ASSERT_EQ(entries->Count(), 2u);
  // The entry is stored as docs, so lookup ignores letter case.
  EXPECT_EQ(entries->ValueOf("DOCS"), "/usr/share/doc");
}

TEST(LauncherOnRealFiles, StartCommandAndCloseWriteOnlyTheGeometry) {
  TempDir dir;
  const std::string settingsText =
      "[Path]\napp_path=open %P\ndat_path=\nshift_app_path=\nEdit_path=\n"
      "[title]\ntitle_inifile=1\n[Pos]\nWidth=280\nTop=5\nLeft=6\n[combo]\ncombo_down=0\n";
  dir.Write("dartlaunch.ini", settingsText);
  dir.Write("dartlaunch.dat", "mail=/var/mail\n");
  test::LauncherOnRealFiles rig(dir.File("dartlaunch"));
  Launcher& launcher = rig.launcher;
  launcher.Start();
  ASSERT_FALSE(launcher.EndRequested());
  EXPECT_EQ(rig.window.geometry.width, 280);

  // The window changes after Start has applied the stored geometry, so the values written at
  // closing can only come from the window.
  rig.window.geometry = {300, 7, 8};
  rig.window.text = "mail";
  int key = kKeyEnter;
  // Enter looks up "mail" in the entry list, puts its value in place of %P to start "open
  // /var/mail", and also leads to the geometry write checked below.
  launcher.OnKeyDown(key, {});
  EXPECT_EQ(rig.starter.started, std::vector<std::string>{"open /var/mail"});
  EXPECT_TRUE(rig.messages.shown.empty());
  std::string expected = settingsText;
  // 22 is the length of the searched text: 9 + 1 + 5 + 1 + 6 characters, line feeds included.
  // Change it along with the text.
  expected.replace(expected.find("Width=280\nTop=5\nLeft=6"), 22, "Width=300\nTop=7\nLeft=8");
  EXPECT_EQ(dir.Read("dartlaunch.ini"), expected);
}

// An unreadable list is reported but does not end the launcher, unlike the missing list in
// FailedStartupWritesNothing.
TEST(LauncherOnRealFiles, AnEntryListPathNamingAFolderIsReportedAsUnreadable) {
  TempDir dir;
  dir.Write("dartlaunch.ini", "[Path]\napp_path=open %P\ndat_path=" + dir.Path() + "\n");
  test::LauncherOnRealFiles rig(dir.File("dartlaunch"));
  Launcher& launcher = rig.launcher;
  launcher.Start();
  EXPECT_FALSE(launcher.EndRequested());
  // The expected reason is taken from the standard library because its wording differs between
  // platforms.
  EXPECT_EQ(rig.messages.shown, std::vector<std::string>{EntryListUnreadableMessage(
                                dir.Path(), std::make_error_code(std::errc::is_a_directory).message())});
}

TEST(LauncherOnRealFiles, FailedStartupWritesNothing) {
  TempDir dir;
  const std::string settingsText = "[Path]\napp_path=open %P\n[Pos]\nWidth=280\n";
  dir.Write("dartlaunch.ini", settingsText);  // and no entry list beside it
  test::LauncherOnRealFiles rig(dir.File("dartlaunch"));
  Launcher& launcher = rig.launcher;
  launcher.Start();
  EXPECT_TRUE(launcher.EndRequested());
  EXPECT_EQ(rig.messages.shown.size(), 1u);
  EXPECT_TRUE(rig.starter.started.empty());
  // The whole text is compared, so an added Top or Left line would also fail the test.
  EXPECT_EQ(dir.Read("dartlaunch.ini"), settingsText);
}

}  // namespace
}  // namespace dartlaunch
