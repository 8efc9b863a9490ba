// Start-up, commands and closing of the launcher, driven through fakes.
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "launcher/messages.h"
#include "platform/paths.h"
#include "tests/launcher/launcher_fakes.h"
#include "tests/support/native_path.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::FakeFiles;
using test::FakeSettings;
using test::RecordingMessages;
using test::RecordingStarter;

// The default executable of Start(). The launcher gets no other hint of its directory, so the
// settings and list paths below are what it must work out from this one.
const char kExe[] = "/opt/dl/dartlaunch";
const char kSettingsPath[] = "/opt/dl/dartlaunch.ini";
const char kDefaultList[] = "/opt/dl/dartlaunch.dat";
// Expected without quotes because "/opt/dl/" holds no blank; a directory with a blank changes the
// command line.
const std::string kSettingsEditor = "/opt/dl/" + std::string(platform::kSettingsEditorFileName);
// The value of the entry "mail", written with the system's separator, so that
// "%D" finds its directory.
const std::string kMailValue = test::NativePath("/var/mail/root");

// A window that records what the launcher does to it. Like the real one, a
// close request runs the launcher's close handling at once.
class FakeWindow : public LauncherWindow {
 public:
  // Kept twice: `applied` stays empty until the launcher sets a geometry, which proves whether
  // start-up got that far, while `geometry` is what closing reads back and writes.
  void ApplyGeometry(const WindowGeometry& g) override { applied = g; geometry = g; }
  WindowGeometry CurrentGeometry() const override { return geometry; }
  void SetDropDownCount(int lines) override { dropDownCount = lines; }
  void SetCaption(const std::string& c) override { caption = c; }
  // A null list means the launcher is letting go of its entries. Counting those calls lets a test
  // tell one release from two, which the pointer alone could not show.
  void ShowEntries(const EntryList* e) override {
    shown = e;
    if (e == nullptr) ++emptied;
  }
  void HookDeactivation() override { hooked = true; }
  void SetAutoDropDown(bool on) override { autoDropDown = on; }
  std::string FieldText() const override { return text; }
  // OnClose() runs inside this call, so once OnKeyDown() or OnCharacter() returns, the geometry
  // write and the release of the list have already happened and can be checked directly.
  void RequestClose() override {
    ++closeRequests;
    if (launcher) launcher->OnClose();
  }

  Launcher* launcher = nullptr;
  std::optional<WindowGeometry> applied;
  // Start values a test can recognise: a field that still holds its value afterwards was not
  // touched by the launcher.
  WindowGeometry geometry{173, 0, 0};
  int dropDownCount = 5;
  std::string caption = "DartLaunch";
  // Borrowed from the launcher, not owned. It must not be followed once that launcher has been
  // replaced by another Start().
  const EntryList* shown = nullptr;
  int emptied = 0;
  bool hooked = false;
  bool autoDropDown = true;
  std::string text;
  int closeRequests = 0;
};

// Holds the fakes and one launcher over them. Tests adjust `settings`, `files` or `starter` first
// and then call Start(), since start-up is where the launcher reads them.
class LauncherTest : public ::testing::Test {
 protected:
  LauncherTest() {
    files.contents[kSettingsPath] = "";
    // Five entries chosen for their edge cases: two names differing just in case, a plain one, one
    // with an empty value and one with an empty name.
    files.contents[kDefaultList] = "mail=" + kMailValue + "\nMail=/other\ndocs=/usr/share/doc/readme\n"
                                   "empty=\n=/notes/empty-name.txt\n";
    settings.stored.app_path = "open %P";
    settings.stored.shift_app_path = "files %D";
  }

  // Runs start-up with the given arguments.
  Launcher& Start(std::vector<std::string> arguments = {}, std::string exe = kExe) {
    // May be called repeatedly in a test. The fakes outlive each launcher, so commands, messages
    // and writes pile up across runs unless the test clears them, and the window keeps its last
    // caption and counts.
    launcher = std::make_unique<Launcher>(LauncherServices{settings, files, messages, starter},
                                          window, std::move(exe), std::move(arguments));
    // Must follow each new launcher, or a close request would reach the one just destroyed.
    window.launcher = launcher.get();
    launcher->Start();
    return *launcher;
  }

  // Runs start-up over a real entry list file in `dir` holding `content`,
  // with the caption following the value; the file's path.
  std::string StartOnListFile(test::TempDir& dir, const std::string& content) {
    const std::string path = dir.Write("list.dat", content);
    // Redirects just the loading. FakeFiles::Exists() still answers from `contents`, where the
    // constructor put kDefaultList, so start-up finds the list even though its text comes from the
    // real file.
    files.onDisk[kDefaultList] = path;
    settings.stored.title_combo_value = 1;
    Start();
    return path;
  }

  // The field's text changed to `text`.
  void TextChanged(const std::string& text) {
    // The field is filled first because OnTextChanged() takes no text and has to ask the window
    // for it.
    window.text = text;
    launcher->OnTextChanged();
  }

  // A key going down with the field holding `text`; returns the key afterwards.
  int KeyDown(const std::string& text, int key, Modifiers modifiers = {}) {
    window.text = text;
    // OnKeyDown() takes the key by reference and sets it to 0 when it consumes it. A result equal
    // to the key passed in means the key was left for the window.
    launcher->OnKeyDown(key, modifiers);
    return key;
  }

  FakeSettings settings;
  FakeFiles files;
  RecordingMessages messages;
  RecordingStarter starter;
  FakeWindow window;
  // Declared last so that it is destroyed first, while the fakes it works on still exist.
  std::unique_ptr<Launcher> launcher;
};

// --- start-up failures -------------------------------------------------------

TEST_F(LauncherTest, MissingSettingsFileStartsTheSettingsEditorAndReadsNothing) {
  files.contents.erase(kSettingsPath);
  Start();
  EXPECT_EQ(messages.shown, std::vector<std::string>{SettingsMissingMessage(kSettingsPath)});
  EXPECT_EQ(starter.started, std::vector<std::string>{kSettingsEditor});
  EXPECT_TRUE(launcher->EndRequested());
  // The existence check comes before any reading: with the file gone, neither Read() nor the later
  // window steps are reached.
  EXPECT_TRUE(settings.readPaths.empty());
  EXPECT_FALSE(window.applied.has_value());
  EXPECT_FALSE(window.hooked);
  EXPECT_TRUE(settings.writes.empty());
}

TEST_F(LauncherTest, MissingNamedSettingsFileStillStartsTheEditorWithoutArgument) {
  // A relative name is looked up in the executable's directory, hence "/opt/dl/work.ini" in the
  // message. The second argument changes nothing.
  Start({"work.ini", "ignored"});
  EXPECT_EQ(messages.shown, std::vector<std::string>{SettingsMissingMessage("/opt/dl/work.ini")});
  EXPECT_EQ(starter.started, std::vector<std::string>{kSettingsEditor});
  EXPECT_TRUE(launcher->EndRequested());
}

TEST_F(LauncherTest, SettingsEditorInADirectoryWithABlankIsQuoted) {
  // No settings file is registered under "/opt/my tools", so this start fails for want of one and
  // launches the editor, which is the command line wanted here.
  Start({}, "/opt/my tools/dartlaunch");
  EXPECT_EQ(starter.started,
            std::vector<std::string>{"\"/opt/my tools/" + std::string(platform::kSettingsEditorFileName) + "\""});
}

TEST_F(LauncherTest, SettingsEditorThatFailsToStartIsReportedToo) {
  files.contents.erase(kSettingsPath);
  starter.failWith = std::strerror(ENOENT);
  Start();
  // The missing file is reported first and the failed start second; the assertion guards the index
  // used next.
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1], StartFailedMessage(kSettingsEditor, std::strerror(ENOENT)));
  EXPECT_TRUE(launcher->EndRequested());
}

TEST_F(LauncherTest, EmptyAppPathEndsAfterStartupRanToItsEnd) {
  settings.stored.app_path.clear();
  // Makes the caption step visible, so the test can prove that start-up went on after the empty
  // app_path was noticed.
  settings.stored.title_inifile = 1;
  files.contents["/opt/dl/work.ini"] = "";
  Start({"work.ini"});
  EXPECT_EQ(messages.shown, std::vector<std::string>{AppPathMissingMessage()});
  EXPECT_TRUE(launcher->EndRequested());
  // Steps 5 to 8 ran all the same.
  EXPECT_EQ(window.caption, "DartLaunch - *work.ini");
  ASSERT_NE(window.shown, nullptr);
  // Duplicates, the empty value and the empty name all count as entries; loading drops none of
  // them.
  EXPECT_EQ(window.shown->Count(), 5u);
  EXPECT_TRUE(starter.started.empty());
  EXPECT_TRUE(settings.writes.empty());
}

TEST_F(LauncherTest, EmptyAppPathAndMissingListShowBothMessagesInOrder) {
  settings.stored.app_path.clear();
  files.contents.erase(kDefaultList);
  Start();
  // The empty app_path does not cut start-up short, so the missing list is still discovered and
  // reported after it.
  EXPECT_EQ(messages.shown, (std::vector<std::string>{AppPathMissingMessage(),
                                                      EntryListMissingMessage()}));
  EXPECT_TRUE(launcher->EndRequested());
}

TEST_F(LauncherTest, MissingEntryListEndsWithoutHookOrWrite) {
  files.contents.erase(kDefaultList);
  Start();
  EXPECT_EQ(messages.shown, std::vector<std::string>{EntryListMissingMessage()});
  EXPECT_TRUE(launcher->EndRequested());
  // The path is settled before the file is looked for, so it can be queried even when start-up
  // ends for lack of the list.
  EXPECT_EQ(launcher->EntryListPath(), kDefaultList);
  EXPECT_FALSE(window.hooked);
  EXPECT_EQ(window.shown, nullptr);
  EXPECT_TRUE(starter.started.empty());
  EXPECT_TRUE(settings.writes.empty());
}

TEST_F(LauncherTest, UnreadableEntryListShowsTheWindowWithAnEmptyList) {
  settings.stored.dat_path = "/data/locked.dat";
  // The path exists for FakeFiles but loading it throws EACCES. That takes the launcher past the
  // missing-list case and into the one where the window stays open.
  files.unreadable.insert("/data/locked.dat");
  Start();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], EntryListUnreadableMessage(
                                   "/data/locked.dat", std::generic_category().message(EACCES)));
  // Unlike a missing list, an unreadable one does not end the program, yet deactivation is not
  // hooked either.
  EXPECT_FALSE(launcher->EndRequested());
  EXPECT_FALSE(window.hooked);
  EXPECT_EQ(window.shown, nullptr);
  // Enter then finds nothing.
  EXPECT_EQ(KeyDown("", kKeyEnter), 0);
  EXPECT_TRUE(starter.started.empty());
  EXPECT_EQ(window.closeRequests, 0);
}

// --- a good start ------------------------------------------------------------

TEST_F(LauncherTest, GoodStartAppliesSettingsShowsNamesAndHooksDeactivation) {
  settings.stored.Width = 300;
  settings.stored.Top = 40;
  // A negative position is a legal setting and has to reach the window unclamped.
  settings.stored.Left = -50;
  settings.stored.dat_path = "lists/relative.dat";
  files.contents["lists/relative.dat"] = "a=1\nb=2\n";
  Start();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(launcher->EndRequested());
  EXPECT_EQ(settings.readPaths, std::vector<std::string>{kSettingsPath});
  ASSERT_TRUE(window.applied.has_value());
  EXPECT_EQ(window.applied->width, 300);
  EXPECT_EQ(window.applied->top, 40);
  EXPECT_EQ(window.applied->left, -50);
  EXPECT_EQ(launcher->EntryListPath(), "lists/relative.dat");  // used unchanged
  ASSERT_NE(window.shown, nullptr);
  // The window is given the launcher's own list object, not a copy, so both pointers must be
  // equal.
  EXPECT_EQ(window.shown, launcher->Entries());
  EXPECT_EQ(window.shown->Name(1), "b");
  EXPECT_TRUE(window.hooked);
  EXPECT_EQ(window.caption, "DartLaunch");
}

TEST_F(LauncherTest, DropDownCountFollowsComboDown) {
  struct Case { std::int32_t comboDown, downcount; int expected; };
  // downcount matters just for a positive combo_down: {1, 12} gives 12, while {0, 12} and {-1, 12}
  // leave the window's own 5.
  for (const Case c : {Case{0, 12, 5}, Case{-1, 12, 5}, Case{1, 12, 12}, Case{2, 3, 3}}) {
    // The window is shared by all cases, so the 12 or 3 of one case would otherwise leak into the
    // next.
    window.dropDownCount = 5;
    settings.stored.combo_down = c.comboDown;
    settings.stored.downcount = c.downcount;
    Start();
    EXPECT_EQ(window.dropDownCount, c.expected) << "combo_down " << c.comboDown;
  }
}

TEST_F(LauncherTest, StartupCaptionUsesTheArgumentOrTheDisplayName) {
  settings.stored.title_inifile = 1;
  files.contents["/opt/dl/work.ini"] = "";
  Start({"work.ini"});
  EXPECT_EQ(window.caption, "DartLaunch - *work.ini");
  settings.stored.title_inifile_name = 1;
  settings.stored.title_inifile_namestring = "office";
  // The window still shows "*work.ini" from the first run. The expected text proves that the
  // caption is set as a whole and not appended to what is there.
  Start({"work.ini"});
  EXPECT_EQ(window.caption, "DartLaunch - *office");
}

// --- go and the key table ----------------------------------------------------

TEST_F(LauncherTest, EnterStartsTheExpandedTemplateAndCloses) {
  Start();
  // The list holds both "mail" and "Mail"; "MAIL" matches either, and taking the second would
  // start "open /other".
  EXPECT_EQ(KeyDown("MAIL", kKeyEnter), 0);
  // The first line named mail ignoring case wins.
  EXPECT_EQ(starter.started, std::vector<std::string>{"open " + kMailValue});
  EXPECT_EQ(window.closeRequests, 1);
  ASSERT_EQ(settings.writes.size(), 1u);
  EXPECT_EQ(launcher->Entries(), nullptr);
}

TEST_F(LauncherTest, EnterVariantsPickTheirTemplate) {
  struct Case {
    const char* what;
    // Given in the order shift, ctrl, alt.
    Modifiers modifiers;
    const char* shiftTemplate;
    std::string expected;
  };
  // The shift template applies to Shift alone and just when it is not empty; any other combination
  // here falls back to app_path. For "/var/mail/root", "%D" yields "/var/mail" and "%P" the whole
  // value.
  const Case cases[] = {
      {"Shift+Enter", {true, false, false}, "files %D", "files " + test::NativePath("/var/mail")},
      {"Shift+Enter, empty shift template", {true, false, false}, "", "open " + kMailValue},
      {"Ctrl+Enter", {false, true, false}, "files %D", "open " + kMailValue},
      {"Alt+Enter", {false, false, true}, "files %D", "open " + kMailValue},
      {"Shift+Ctrl+Enter", {true, true, false}, "files %D", "open " + kMailValue},
  };
  for (const Case& c : cases) {
    settings.stored.shift_app_path = c.shiftTemplate;
    starter.started.clear();
    Start();
    EXPECT_EQ(KeyDown("mail", kKeyEnter, c.modifiers), 0) << c.what;
    EXPECT_EQ(starter.started, std::vector<std::string>{c.expected}) << c.what;
  }
}

TEST_F(LauncherTest, EnterOnNothingOrAnEmptyValueKeepsTheWindow) {
  Start();
  // Three ways to have nothing to start: an unknown name, a mere prefix of "mail", and a name
  // whose value is empty. A prefix is not completed.
  for (const char* text : {"zzz", "mai", "empty"}) {
    EXPECT_EQ(KeyDown(text, kKeyEnter), 0) << text;  // consumed all the same
    EXPECT_EQ(window.text, text);
  }
  EXPECT_TRUE(starter.started.empty());
  EXPECT_EQ(window.closeRequests, 0);
  EXPECT_TRUE(settings.writes.empty());
  // The list is still held, so the user can correct the text and press Enter again.
  EXPECT_NE(launcher->Entries(), nullptr);
}

TEST_F(LauncherTest, EnterOnAnEmptyFieldRunsTheLineWithAnEmptyName) {
  Start();
  // An empty field is a lookup like any other: it matches the line "=/notes/empty-name.txt".
  KeyDown("", kKeyEnter);
  EXPECT_EQ(starter.started, std::vector<std::string>{"open /notes/empty-name.txt"});
}

// Values are read from the entry list file when asked for: when it has gone
// meanwhile, Enter says so, names the file and keeps the window; the caption
// just stays.
TEST_F(LauncherTest, EnterWhenTheEntryListFileIsGoneSaysSoAndKeepsTheWindow) {
  test::TempDir dir;
  // StartOnListFile() runs first as the argument, so the list is loaded before its file is
  // removed. Afterwards the names are known but the values cannot be fetched.
  std::filesystem::remove(StartOnListFile(dir, "mail=/var/mail\n"));
  TextChanged("mail");
  EXPECT_EQ(window.caption, "DartLaunch");
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(KeyDown("mail", kKeyEnter), 0);
  // The message names the list by the launcher's path, not by the temporary file that stands
  // behind it.
  EXPECT_EQ(messages.shown, std::vector<std::string>{EntryListUnreadableMessage(
                                kDefaultList, std::error_code(ENOENT, std::generic_category()).message())});
  EXPECT_TRUE(starter.started.empty());
  EXPECT_EQ(window.closeRequests, 0);
  EXPECT_NE(launcher->Entries(), nullptr);
}

// An entry list changed under the window: the caption follows what is still
// at the entry's place and otherwise stays as it is (no keystroke reads the
// whole list); Enter starts what the file says now.
TEST_F(LauncherTest, AListChangedUnderTheWindowKeepsTheCaptionLightAndEnterReadsItNow) {
  test::TempDir dir;
  const std::string path = StartOnListFile(dir, "a=1\nmail=/var/mail\n");
  // Each edit a new file: another identity, whatever the clock says.
  std::filesystem::remove(path);
  // The new value is as long as the old and the line before it is unchanged, so "mail" still
  // begins at the same offset and its value can be read there.
  dir.Write("list.dat", "a=1\nmail=/var/post\n");
  TextChanged("mail");
  EXPECT_EQ(window.caption, "/var/post") << "the value changed in its place";
  std::filesystem::remove(path);
  // Now every line has moved: the place where "a" began holds "mail=/first".
  dir.Write("list.dat", "mail=/first\na=1\nmail=/var/mail\n");
  TextChanged("a");
  EXPECT_EQ(window.caption, "/var/post") << "the place of \"a\" holds another name now";
  KeyDown("mail", kKeyEnter);
  // Enter searches the file as it is now, so the new first "mail" wins over the one further down.
  EXPECT_EQ(starter.started, std::vector<std::string>{"open /first"});
}

TEST_F(LauncherTest, EditorCommandsUseTheDefaultEditorWhenEditPathIsEmpty) {
  settings.stored.dat_path = "/path/list.dat";
  files.contents["/path/list.dat"] = "a=1\n";
  Start();
  // Ctrl+D opens the entry list in the editor and then closes the launcher, which is why a
  // geometry write is expected below.
  EXPECT_EQ(KeyDown("", kKeyD, {false, true, false}), 0);
  EXPECT_EQ(starter.started,
            std::vector<std::string>{std::string(platform::kDefaultTextEditor) + " /path/list.dat"});
  // The default is kept for the rest of the run, and only the geometry is written.
  EXPECT_EQ(launcher->Settings().Edit_path, platform::kDefaultTextEditor);
  ASSERT_EQ(settings.writes.size(), 1u);
  EXPECT_EQ(settings.writes[0].first, kSettingsPath);
}

TEST_F(LauncherTest, EditorCommandsUseEditPathUnquoted) {
  settings.stored.Edit_path = "/opt/ed/ed";
  settings.stored.dat_path = "/my tools/list.dat";
  files.contents["/my tools/list.dat"] = "a=1\n";
  files.contents["/opt/dl/work.ini"] = "";
  Start({"work.ini"});
  EXPECT_EQ(KeyDown("", kKeyI, {false, true, false}), 0);
  EXPECT_EQ(starter.started, std::vector<std::string>{"/opt/ed/ed /opt/dl/work.ini"});
  // The first command closed the launcher, so the second one needs a fresh start.
  Start({"work.ini"});
  starter.started.clear();
  KeyDown("", kKeyD, {false, true, false});
  // The blank in "/my tools" stays unquoted here, in contrast to the command line of the settings
  // editor.
  EXPECT_EQ(starter.started, std::vector<std::string>{"/opt/ed/ed /my tools/list.dat"});
}

TEST_F(LauncherTest, F12StartsTheSettingsEditorWithoutConsumingTheKey) {
  files.contents["/opt/dl/work.ini"] = "";
  Start({"work.ini"});  // the argument does not reach the settings editor
  // Shift does not keep F12 from working. The key comes back unchanged, unlike the other commands,
  // which return 0.
  EXPECT_EQ(KeyDown("", kKeyF12, {true, false, false}), kKeyF12);
  EXPECT_EQ(starter.started, std::vector<std::string>{kSettingsEditor});
  EXPECT_EQ(window.closeRequests, 1);
}

TEST_F(LauncherTest, KeysOutsideTheTableDoNothing) {
  Start();
  EXPECT_EQ(KeyDown("mail", kKeyD), kKeyD);
  // The editor command wants Ctrl alone: plain D, Shift+Ctrl+D and Alt+D all pass through
  // untouched.
  EXPECT_EQ(KeyDown("mail", kKeyD, {true, true, false}), kKeyD);
  EXPECT_EQ(KeyDown("mail", kKeyD, {false, false, true}), kKeyD);
  EXPECT_TRUE(starter.started.empty());
  EXPECT_EQ(window.closeRequests, 0);
}

TEST_F(LauncherTest, FailedStartIsReportedAndTheWindowStillCloses) {
  settings.stored.app_path = "/no/such/program %P";
  starter.failWith = std::strerror(ENOENT);
  Start();
  KeyDown("docs", kKeyEnter);
  EXPECT_EQ(messages.shown, std::vector<std::string>{StartFailedMessage(
                                "/no/such/program /usr/share/doc/readme", std::strerror(ENOENT))});
  // Closing does not depend on the outcome of the start, so the geometry is written after a
  // failure as well.
  EXPECT_EQ(window.closeRequests, 1);
  EXPECT_EQ(settings.writes.size(), 1u);
}

TEST_F(LauncherTest, EscClosesWithoutStartingAndStopsTheDropDown) {
  Start();
  char32_t key = kCharEscape;
  // Like the key in OnKeyDown(), the character is passed by reference and 0 means consumed. Esc
  // takes the same closing path as a command, including the geometry write.
  launcher->OnCharacter(key, false);
  EXPECT_EQ(key, 0u);
  EXPECT_FALSE(window.autoDropDown);
  EXPECT_EQ(window.closeRequests, 1);
  EXPECT_TRUE(starter.started.empty());
  EXPECT_EQ(settings.writes.size(), 1u);
}

TEST_F(LauncherTest, CtrlCharactersAreConsumedOthersPass) {
  Start();
  char32_t typed = U'a';
  launcher->OnCharacter(typed, false);
  EXPECT_EQ(typed, U'a');
  char32_t control = 4;
  // The flag says that Ctrl is held. The character is swallowed so that it does not end up in the
  // field; this alone neither closes the window nor stops the drop-down.
  launcher->OnCharacter(control, true);
  EXPECT_EQ(control, 0u);
  EXPECT_TRUE(window.autoDropDown);
  EXPECT_EQ(window.closeRequests, 0);
}

// --- caption following the field ---------------------------------------------

TEST_F(LauncherTest, CaptionFollowsTheValueAndStaysWhenNothingMatches) {
  settings.stored.title_combo_value = 1;
  Start();
  // Prefixes of "mail" do not count as a match while typing, so the start caption survives until
  // the name is complete.
  for (const char* text : {"m", "ma"}) {
    window.text = text;
    launcher->OnTextChanged();
    EXPECT_EQ(window.caption, "DartLaunch") << text;
  }
  window.text = "mail";
  launcher->OnTextChanged();
  EXPECT_EQ(window.caption, kMailValue);
  // Checked once after the loop: "mai" and "empty" must neither set nor clear the caption, and the
  // last, empty text then replaces it.
  for (const char* text : {"mai", "empty", ""}) {
    window.text = text;
    launcher->OnTextChanged();
  }
  // "" matches the line with the empty name.
  EXPECT_EQ(window.caption, "/notes/empty-name.txt");
  window.text = "zz";
  launcher->OnTextChanged();
  EXPECT_EQ(window.caption, "/notes/empty-name.txt");
}

TEST_F(LauncherTest, HugeValuesAreShortenedInCaptionAndMessageButStartedWhole) {
  // A value of many megabytes would exceed what a window system takes as a
  // title; the command line started keeps it all.
  const std::string huge(16 * 1024 * 1024, 'v');
  files.contents[kDefaultList] = "big=" + huge + "\n";
  settings.stored.title_combo_value = 1;
  starter.failWith = std::strerror(ENOENT);
  Start();
  window.text = "big";
  launcher->OnTextChanged();
  EXPECT_EQ(window.caption, ShortenForDisplay(huge));
  // A bound independent of ShortenForDisplay(), so the test would also fail if that function
  // returned the 16 MiB text whole.
  EXPECT_LT(window.caption.size(), 2 * kDisplayTextLimit);

  EXPECT_EQ(KeyDown("big", kKeyEnter), 0);
  ASSERT_EQ(starter.started.size(), 1u);
  EXPECT_EQ(starter.started[0], "open " + huge);
  ASSERT_EQ(messages.shown.size(), 1u);
  // The full command line is shortened with its "open " prefix, not the value before it is put
  // into the template.
  EXPECT_EQ(messages.shown[0], StartFailedMessage(ShortenForDisplay("open " + huge), std::strerror(ENOENT)));
}

TEST_F(LauncherTest, CaptionIgnoresTheFieldWhenTitleComboValueIsOff) {
  settings.stored.title_combo_value = 0;
  settings.stored.title_inifile = 1;
  Start();
  window.text = "mail";
  launcher->OnTextChanged();
  // No argument was given, so nothing follows the asterisk; typing "mail" must leave this start-up
  // caption alone.
  EXPECT_EQ(window.caption, "DartLaunch - *");
}

// --- closing -----------------------------------------------------------------

TEST_F(LauncherTest, ClosingReleasesOnceAndWritesTheCurrentGeometryEachTime) {
  Start();
  // Changed after start-up, as if the user had moved the window: closing has to ask the window and
  // not reuse the values from the settings.
  window.geometry = {321, 12, 34};
  // Deactivation closes the launcher, so OnClose() next finds the list already gone. It must not
  // release again, yet it writes the geometry a second time, hence two writes and one release.
  launcher->OnDeactivated();
  launcher->OnClose();  // a further close request while ending
  EXPECT_EQ(window.emptied, 1);
  EXPECT_EQ(launcher->Entries(), nullptr);
  ASSERT_EQ(settings.writes.size(), 2u);
  for (const auto& write : settings.writes) {
    EXPECT_EQ(write.first, kSettingsPath);
    EXPECT_EQ(write.second.width, 321);
    EXPECT_EQ(write.second.top, 12);
    EXPECT_EQ(write.second.left, 34);
  }
  // After the release nothing is looked up any more.
  KeyDown("mail", kKeyEnter);
  EXPECT_TRUE(starter.started.empty());
}

TEST_F(LauncherTest, RefusedGeometryWriteIsShownAndClosingGoesOn) {
  Start();
  // Makes WriteGeometry() throw. The launcher has to catch the SettingsWriteError, show its text
  // and still release the list, since an exception leaving OnClose() would fail this test.
  settings.refuse = true;
  launcher->OnClose();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0],
            SettingsWriteError(kSettingsPath, "Read-only file system").what());
  EXPECT_EQ(launcher->Entries(), nullptr);
}

}  // namespace
}  // namespace dartlaunch
