// The launcher on Windows, on real files in a folder with a blank in its
// name: the settings file beside the program, the default editor
// notepad.exe, "%D" at the backslash, and the settings editor started by its
// full path, by the system for real.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/messages.h"
#include "launcher/system_services.h"
#include "platform/code_page.h"
#include "tests/launcher/launcher_fakes.h"
#include "tests/support/recording.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::RecordingMessages;
using test::RecordingStarter;
using test::StillWindow;

const char kSettings[] =
    "[Path]\r\n"
    "app_path=C:\\Ed\\ed.exe %P\r\n"
    "dat_path=\r\n"
    "shift_app_path=explorer.exe %D\r\n"
    "Edit_path=\r\n"
    "[Pos]\r\n"
    "Width=280\r\n";

class Win32LauncherTest : public ::testing::Test {
 protected:
  Win32LauncherTest() {
    std::filesystem::create_directory(folder_);
    WriteFile("dartlaunch.ini", kSettings);
    WriteFile("dartlaunch.dat", "doc=C:\\Docs\\a.txt\r\nroot=C:\\\r\nplain=a.txt\r\n");
  }

  void WriteFile(const std::string& name, const std::string& content) { dir_.Write("My Tools\\" + name, content); }

  // Starts the launcher in the folder, types `text` and presses `key`;
  // returns the command lines it started.
  std::vector<std::string> Press(const std::string& text, int key, Modifiers modifiers = {},
                                 std::vector<std::string> arguments = {}) {
    SystemSettingsAccess settings;
    SystemLauncherFiles files;
    RecordingStarter starter;
    StillWindow window;
    Launcher launcher({settings, files, messages_, starter}, window, folder_ + "dartlaunch.exe",
                      std::move(arguments));
    window.launcher = &launcher;
    launcher.Start();
    if (!launcher.EndRequested()) {
      window.text = text;
      launcher.OnKeyDown(key, modifiers);
      editPath_ = launcher.Settings().Edit_path;
    }
    return starter.started;
  }

  test::TempDir dir_;
  const std::string folder_ = dir_.File("My Tools\\");
  RecordingMessages messages_;
  std::string editPath_;
};

TEST_F(Win32LauncherTest, TemplatesExpandWithBackslashPaths) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(Press("doc", kKeyEnter), Lines{"C:\\Ed\\ed.exe C:\\Docs\\a.txt"});
  EXPECT_EQ(Press("doc", kKeyEnter, {true, false, false}), Lines{"explorer.exe C:\\Docs"});
  EXPECT_EQ(Press("root", kKeyEnter, {true, false, false}), Lines{"explorer.exe C:"});
  EXPECT_EQ(Press("plain", kKeyEnter, {true, false, false}), Lines{"explorer.exe "});
  EXPECT_EQ(messages_.shown, Lines{});
}

// Without Edit_path the entry list opens in notepad.exe, the path unquoted
// even with its blank; notepad.exe stays the editor for the run and is never
// written to the file.
TEST_F(Win32LauncherTest, TheDefaultEditorIsNotepad) {
  EXPECT_EQ(Press("", kKeyD, {false, true, false}),
            std::vector<std::string>{"notepad.exe " + folder_ + "dartlaunch.dat"});
  EXPECT_EQ(editPath_, "notepad.exe");
  EXPECT_NE(dir_.Read("My Tools\\dartlaunch.ini").find("\r\nEdit_path=\r\n"), std::string::npos);
}

TEST_F(Win32LauncherTest, F12StartsTheSettingsEditorBesideTheProgram) {
  EXPECT_EQ(Press("", kKeyF12), std::vector<std::string>{"\"" + folder_ + "dartlaunchopt.exe\""});
}

TEST_F(Win32LauncherTest, AMissingSettingsFileIsNamedAndTheEditorStarted) {
  const std::vector<std::string> started = Press("", kKeyEnter, {}, {"work.ini"});
  EXPECT_EQ(messages_.shown, std::vector<std::string>{SettingsMissingMessage(folder_ + "work.ini")});
  EXPECT_EQ(started, std::vector<std::string>{"\"" + folder_ + "dartlaunchopt.exe\""});

  messages_.shown.clear();
  Press("", kKeyEnter, {}, {"Z:\\no such folder\\x.ini"});  // an absolute path as it stands
  EXPECT_EQ(messages_.shown, std::vector<std::string>{SettingsMissingMessage("Z:\\no such folder\\x.ini")});
}

// F12 for real: the system starts the program named dartlaunchopt.exe in the
// launcher's folder (a copy of the recorder), with no argument. The folder's
// name holds 表, whose second byte is the backslash's, when the code page
// has it.
TEST_F(Win32LauncherTest, TheSystemStartsTheSettingsEditorByItsFullPath) {
  std::string folderName = CodePage::Active().FromUtf8("\xE8\xA1\xA8 Tools");  // 表 Tools
  if (folderName.find('?') != std::string::npos) folderName = "Other Tools";
  const std::string folder = dir_.File(folderName + "\\");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
  dir_.Write(folderName + "\\dartlaunch.ini", kSettings);
  dir_.Write(folderName + "\\dartlaunch.dat", "doc=C:\\Docs\\a.txt\r\n");
  const std::string editor = folder + "dartlaunchopt.exe";
  ASSERT_TRUE(CopyFileA(test::ArgvRecorderPath(), editor.c_str(), TRUE)) << editor;
  const std::string recordPath = dir_.File("record");
  test::ScopedEnv recordTarget(test::kRecordVariable, recordPath);

  SystemSettingsAccess settings;
  SystemLauncherFiles files;
  platform::SystemProcessStarter starter;
  StillWindow window;
  Launcher launcher({settings, files, messages_, starter}, window, folder + "dartlaunch.exe", {});
  window.launcher = &launcher;
  launcher.Start();
  ASSERT_FALSE(launcher.EndRequested());
  int key = kKeyF12;
  launcher.OnKeyDown(key, {});

  EXPECT_EQ(messages_.shown, std::vector<std::string>{});
  const std::optional<test::Recording> recording = test::WaitForRecording(recordPath);
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->executable, CodePage::Active().ToUtf8(editor));
  EXPECT_EQ(recording->argv, std::vector<std::string>{CodePage::Active().ToUtf8(editor)});
}

}  // namespace
}  // namespace dartlaunch
