// The settings editor's load/switch/save cycle, driven through a recording
// view and real settings files in a temporary program directory.
#include "settings_editor/settings_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/launcher_settings.h"
#include "common/settings_file.h"
#include "common/text.h"
#include "common/user_files.h"
#include "settings_editor/settings_store.h"
#include "tests/support/native_path.h"
#include "tests/settings_editor/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::TempDir;

// Holds what the editor puts into the dialog; the test plays the user.
class RecordingView : public SettingsEditorView {
 public:
  // A field the editor never set reads as empty. The lookup uses find rather than operator[], so
  // reading adds no entry and the whole-map comparisons of texts still show which fields were set.
  std::string Text(EditorField field) const override {
    const auto found = texts.find(field);
    return found == texts.end() ? std::string() : found->second;
  }
  // Writes into the same map the tests edit directly, so a test's assignment to texts plays the
  // user's typing and a later load overwrites it.
  void SetText(EditorField field, const std::string& text) override { texts[field] = text; }
  bool Checked(EditorCheckBox box) const override {
    const auto found = checks.find(box);
    return found != checks.end() && found->second;
  }
  void SetChecked(EditorCheckBox box, bool checked) override { checks[box] = checked; }
  // Appends instead of overwriting: back() is the current position, and the size tells whether
  // another load has moved the frame since an earlier count.
  void MoveFrame(int left, int top) override { moves.emplace_back(left, top); }
  // Both lists grow together, so an error and its description share an index. The call returns at
  // once, as if the user had closed the box.
  void ShowError(const std::string& message, const std::string& description) override {
    errors.push_back(message);
    descriptions.push_back(description);
  }
  // Only sets a flag. The editor object lives on, so a test can still look at the view and the
  // file afterwards.
  void EndProgram() override { ended = true; }

  std::map<EditorField, std::string> texts;
  std::map<EditorCheckBox, bool> checks;
  std::vector<std::pair<int, int>> moves;
  std::vector<std::string> errors;
  std::vector<std::string> descriptions;  // the error boxes' accessible descriptions
  bool ended = false;
};

// Holds the awkward forms a load must cope with: a hexadecimal width (0x12C is 300), a negative
// Top, flags other than 0 and 1, an empty value, quotes inside a value, and a comment and a
// section that are not the editor's own. Top stands before Left here, while the view receives left
// first.
constexpr char kFullFile[] =
    "; kept as it is\n"
    "[Path]\n"
    "app_path=old \"%P\"\n"
    "dat_path=/old/list.dat\n"
    "shift_app_path=\n"
    "Edit_path=vi\n"
    "[title]\n"
    "title_inifile=2\n"
    "title_inifile_name=0\n"
    "title_inifile_namestring=Old\n"
    "title_combo_value=-1\n"
    "[Pos]\n"
    "Width=0x12C\n"
    "Top=-20\n"
    "Left=1234\n"
    "[combo]\n"
    "combo_down=1\n"
    "downcount=8\n"
    "[extra]\n"
    "keep=me\n";

constexpr char kAllFlagsOn[] =
    "[title]\ntitle_inifile=1\ntitle_inifile_name=1\ntitle_combo_value=1\n"
    "[combo]\ncombo_down=1\n";
constexpr char kAllFlagsOff[] =
    "[title]\ntitle_inifile=0\ntitle_inifile_name=0\ntitle_combo_value=0\n"
    "[combo]\ncombo_down=0\n";

// Each test gets a new fixture object, and with it an empty directory, a blank view and an editor
// that has not started. Files a test wants loaded at the start must be written before Start.
class SettingsEditorTest : public ::testing::Test {
 protected:
  // An unexpected dialog looks like a user's cancel to the editor, so the test body could pass
  // without noticing it. The count is therefore checked after each test.
  void TearDown() override { EXPECT_EQ(dialogs.unanswered, 0) << "a file dialog ran that no test expected"; }
  // Passes the program's path inside the temporary directory. The editor takes the directory from
  // it, so dartlaunchopt itself need not exist there.
  void Start(const std::vector<std::string>& arguments = {}) {
    editor.Start(dir.File("dartlaunchopt"), arguments);
  }
  // Reads the file again from disk, so the checks see what Save wrote and not what the editor or
  // the view still holds.
  LauncherSettings Stored(const std::string& name) const {
    return ReadEditorSettings(SettingsFile(dir.File(name)));
  }
  // Names all four boxes even when they are unchecked. Comparing it with view.checks thus also
  // demands that a load set each box explicitly, since a box left untouched would have no entry.
  std::map<EditorCheckBox, bool> AllBoxes(bool checked) const {
    return {{EditorCheckBox::ShowSettingsInTitle, checked},
            {EditorCheckBox::ShowSelectionInTitle, checked},
            {EditorCheckBox::ShowDisplayName, checked},
            {EditorCheckBox::DropDownList, checked}};
  }

  TempDir dir;
  RecordingView view;
  SettingsFileStore store;
  test::ScriptedDialogs dialogs;
  // Must stay below view, store and dialogs: members are built in order of declaration and
  // destroyed in reverse, so what the editor works with exists before it and outlives it.
  SettingsEditor editor{view, store, dialogs};
};

TEST_F(SettingsEditorTest, StartLoadsTheDefaultFileBesideTheProgramIntoEveryControl) {
  dir.Write("dartlaunch.ini", kFullFile);
  Start();

  EXPECT_EQ(editor.SettingsPath(), dir.File("dartlaunch.ini"));
  // Width is expected as decimal 300 although the file says 0x12C: the value passes through a
  // number before it is shown. The empty ShiftAppPath must still be set, because whole maps are
  // compared.
  const std::map<EditorField, std::string> expected = {
      {EditorField::SettingsName, "dartlaunch.ini"}, {EditorField::EntryListPath, "/old/list.dat"},
      {EditorField::AppPath, "old \"%P\""},     {EditorField::ShiftAppPath, ""},
      {EditorField::EditorPath, "vi"},             {EditorField::Width, "300"},
      {EditorField::DisplayName, "Old"},            {EditorField::DropDownLines, "8"}};
  EXPECT_EQ(view.texts, expected);
  // title_inifile 2 is on, title_combo_value -1 is off.
  const std::map<EditorCheckBox, bool> checks = {{EditorCheckBox::ShowSettingsInTitle, true},
                                             {EditorCheckBox::ShowSelectionInTitle, false},
                                             {EditorCheckBox::ShowDisplayName, false},
                                             {EditorCheckBox::DropDownList, true}};
  EXPECT_EQ(view.checks, checks);
  // An assertion and not an expectation, because back() on an empty vector is undefined.
  ASSERT_FALSE(view.moves.empty());
  EXPECT_EQ(view.moves.back(), std::make_pair(1234, -20));  // (Left, Top)
  EXPECT_FALSE(view.ended);
}

TEST_F(SettingsEditorTest, FirstArgumentNamesTheFileInTheProgramDirectory) {
  dir.Write("work.ini", "[Path]\ndat_path=work.dat\n");
  // The bare name is resolved against the program's directory, and the second argument has no
  // effect.
  Start({"work.ini", "ignored.ini"});
  EXPECT_EQ(view.Text(EditorField::SettingsName), "work.ini");
  EXPECT_EQ(editor.SettingsPath(), dir.File("work.ini"));
  EXPECT_EQ(view.Text(EditorField::EntryListPath), "work.dat");
}

TEST_F(SettingsEditorTest, OkWritesTheShownValuesAndKeepsEveryOtherByte) {
  dir.Write("dartlaunch.ini", kFullFile);
  Start();
  // These edits go straight into the view, and the editor learns of them when Save reads the
  // controls. Fields left alone are written back from what the load showed, which is why
  // title_inifile=2 comes out as 1 and -1 as 0.
  view.texts[EditorField::AppPath] = "/usr/bin/ed \"%P\"";
  view.texts[EditorField::Width] = "640";
  view.checks[EditorCheckBox::ShowDisplayName] = true;

  editor.Save();

  EXPECT_TRUE(view.errors.empty());
  EXPECT_TRUE(view.ended);
  // Flags become 1 or 0; Top, Left and the foreign lines stay as they were.
  EXPECT_EQ(dir.Read("dartlaunch.ini"),
            "; kept as it is\n"
            "[Path]\n"
            "app_path=/usr/bin/ed \"%P\"\n"
            "dat_path=/old/list.dat\n"
            "shift_app_path=\n"
            "Edit_path=vi\n"
            "[title]\n"
            "title_inifile=1\n"
            "title_inifile_name=1\n"
            "title_inifile_namestring=Old\n"
            "title_combo_value=0\n"
            "[Pos]\n"
            "Width=640\n"
            "Top=-20\n"
            "Left=1234\n"
            "[combo]\n"
            "combo_down=1\n"
            "downcount=8\n"
            "[extra]\n"
            "keep=me\n");
}

TEST_F(SettingsEditorTest, DisabledControlsStillCountOnOk) {
  // ShowDisplayName checked while ShowSettingsInTitle is not: in the dialog that box is
  // disabled, yet its mark is written, and the display name with it.
  dir.Write("dartlaunch.ini", "[title]\ntitle_inifile=0\ntitle_inifile_name=1\n");
  // The load checks ShowDisplayName from the 1 in the file and leaves ShowSettingsInTitle
  // unchecked. The recording view knows no disabled state, so the outcome rests on the editor
  // alone.
  Start();
  view.texts[EditorField::DisplayName] = "name";
  editor.Save();
  const LauncherSettings stored = Stored("dartlaunch.ini");
  EXPECT_EQ(stored.title_inifile, 0);
  EXPECT_EQ(stored.title_inifile_name, 1);
  EXPECT_EQ(stored.title_inifile_namestring, "name");
}

TEST_F(SettingsEditorTest, CancelEndsAndLeavesTheFileByteForByte) {
  // The last line has no line end, so even a rewrite that changed no value but tidied the ending
  // would be noticed.
  const std::string original = std::string(kFullFile) + "no line end at the end";
  dir.Write("dartlaunch.ini", original);
  Start();
  view.texts[EditorField::EntryListPath] = "/new/list.dat";
  view.texts[EditorField::Width] = "999";
  // Unchecks the two boxes that kFullFile had switched on, so flags, texts and a number all differ
  // from the file when Cancel runs.
  view.checks = AllBoxes(false);

  editor.Cancel();

  EXPECT_TRUE(view.ended);
  EXPECT_EQ(dir.Read("dartlaunch.ini"), original);
}

TEST_F(SettingsEditorTest, MissingFileShowsDefaultsAndOkCreatesItWithTheShownValues) {
  // Nothing was written to the directory before, so the load finds no file.
  Start();
  const std::map<EditorField, std::string> defaults = {
      {EditorField::SettingsName, "dartlaunch.ini"}, {EditorField::EntryListPath, ""}, {EditorField::AppPath, ""},
      {EditorField::ShiftAppPath, ""},               {EditorField::EditorPath, ""}, {EditorField::Width, "200"},
      {EditorField::DisplayName, ""},               {EditorField::DropDownLines, "5"}};
  EXPECT_EQ(view.texts, defaults);
  EXPECT_EQ(view.checks, AllBoxes(false));
  EXPECT_EQ(view.moves.back(), std::make_pair(0, 0));

  view.texts[EditorField::AppPath] = "xdg-open \"%P\"";
  view.checks[EditorCheckBox::ShowSelectionInTitle] = true;
  editor.Save();

  // Stops here if no file was made, since the stored values below would then say nothing about
  // Save.
  ASSERT_TRUE(std::filesystem::exists(dir.File("dartlaunch.ini")));
  const LauncherSettings stored = Stored("dartlaunch.ini");
  EXPECT_EQ(stored.app_path, "xdg-open \"%P\"");
  // Width and downcount were not edited. The defaults 200 and 5 were only shown, and Save writes
  // what is shown.
  EXPECT_EQ(stored.Width, 200);
  EXPECT_EQ(stored.downcount, 5);
  EXPECT_EQ(stored.title_combo_value, 1);
  EXPECT_EQ(stored.title_inifile, 0);
  // Top and Left are never written by the editor.
  const SettingsFile file(dir.File("dartlaunch.ini"));
  // The fallback text tells a missing key from a stored 0, which a numeric read with a default of
  // 0 could not do.
  EXPECT_EQ(file.ReadString("Pos", "Top", "absent"), "absent");
  EXPECT_EQ(file.ReadString("Pos", "Left", "absent"), "absent");
}

TEST_F(SettingsEditorTest, InTheUsersFolderAMissingFileShowsANewUsersValuesAndOkMakesAWorkingFile) {
  // The fixture's folder is the user's folder of an installed copy; the
  // settings file was deleted from it, the entry list is still there.
  TempDir program;
  dir.Write("dartlaunch.dat", "mine=/srv/mine\n");
  dir.Write("partial.ini", "[Path]\napp_path=ed \"%P\"\n");
  // Program and user's folder are two different directories here, so a file looked for or written
  // in the wrong one shows up in the listings at the end.
  const ProgramFiles files(program.File("dartlaunchopt"), dir.Path());
  editor.Start(files, {});

  // Seed values and defaults differ visibly: the seed shows width 320 and 8 lines, a file lacking
  // these keys 200 and 5. That tells the two sources apart in the checks that follow.
  const LauncherSettings seed = SeedSettings();
  const std::map<EditorField, std::string> seeded = {
      {EditorField::SettingsName, "dartlaunch.ini"},
      {EditorField::EntryListPath, ""},
      {EditorField::AppPath, "xdg-open \"%P\""},
      {EditorField::ShiftAppPath, "xdg-open \"%D\""},
      {EditorField::EditorPath, ""},
      {EditorField::Width, "320"},
      {EditorField::DisplayName, ""},
      {EditorField::DropDownLines, "8"}};
  EXPECT_EQ(view.texts, seeded);
  EXPECT_EQ(view.checks, (std::map<EditorCheckBox, bool>{{EditorCheckBox::ShowSettingsInTitle, false},
                                                         {EditorCheckBox::ShowSelectionInTitle, true},
                                                         {EditorCheckBox::ShowDisplayName, false},
                                                         {EditorCheckBox::DropDownList, true}}));
  EXPECT_EQ(view.moves.back(), std::make_pair(seed.Left, seed.Top));

  // An existing file shows its own values: defaults for what it lacks.
  dialogs.answers = {dir.File("partial.ini")};
  // partial.ini holds only app_path. Its width must turn to 200 and its shift command to empty, so
  // neither the seed values nor those of the previous load may linger.
  editor.BrowseForSettingsFile();
  EXPECT_EQ(view.Text(EditorField::AppPath), "ed \"%P\"");
  EXPECT_EQ(view.Text(EditorField::ShiftAppPath), "");
  EXPECT_EQ(view.Text(EditorField::Width), "200");
  // Switching back to the missing file shows the new user's values again.
  dialogs.answers = {dir.File("dartlaunch.ini")};
  editor.BrowseForSettingsFile();
  EXPECT_EQ(view.texts, seeded);

  // The seed values travel from the controls into a new file, so the comparisons below also cover
  // the conversion to text and back.
  editor.Save();
  EXPECT_TRUE(view.errors.empty());
  EXPECT_TRUE(view.ended);
  const LauncherSettings stored = Stored("dartlaunch.ini");
  EXPECT_EQ(stored.app_path, seed.app_path);
  EXPECT_EQ(stored.shift_app_path, seed.shift_app_path);
  EXPECT_EQ(stored.Width, seed.Width);
  EXPECT_EQ((std::vector<std::int32_t>{stored.title_inifile, stored.title_inifile_name, stored.title_combo_value,
                                       stored.combo_down, stored.downcount}),
            (std::vector<std::int32_t>{seed.title_inifile, seed.title_inifile_name, seed.title_combo_value,
                                       seed.combo_down, seed.downcount}));
  // Creating the settings must not replace the entry list that was already there.
  EXPECT_EQ(dir.Read("dartlaunch.dat"), "mine=/srv/mine\n");
  // The listings also rule out leftover temporary files and anything written beside the program.
  EXPECT_EQ(test::Names(dir.Path()), (std::vector<std::string>{"dartlaunch.dat", "dartlaunch.ini", "partial.ini"}));
  EXPECT_EQ(test::Names(program.Path()), std::vector<std::string>{});
}

TEST_F(SettingsEditorTest, IntegerFieldsConvertLikeThePlatformOrStopTheSave) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;  // nullopt: not an integer
  };
  // A leading blank is accepted and $ marks hexadecimal, so $12C is 300. Trailing letters and an
  // empty text are refused, and so is 99999999999, which exceeds the 32-bit maximum of 2147483647.
  const Case cases[] = {
      {"300", 300},      {" 300", 300},         {"$12C", 300}, {"-5", -5},
      {"300px", std::nullopt}, {"", std::nullopt}, {"99999999999", std::nullopt},
  };
  const std::string original = "[Pos]\nWidth=111\nTop=7\n[combo]\ndowncount=3\n";
  for (const EditorField field : {EditorField::Width, EditorField::DropDownLines}) {
    for (const Case& c : cases) {
      // Names the field and the quoted text in a failure message. The quotes make the empty text
      // and the leading blank visible.
      SCOPED_TRACE(std::string(field == EditorField::Width ? "Width " : "DropDownLines ") + "'" + c.text +
                   "'");
      // Written anew for each case because a successful save changes it. Its 111 and 3 match no
      // case, so a stored value equal to the expected one must come from the typed text.
      dir.Write("dartlaunch.ini", original);
      // Each case needs its own view, because ended and errors are never reset. The editor is
      // declared after the view it uses.
      RecordingView caseView;
      SettingsEditor caseEditor(caseView, store, dialogs);
      caseEditor.Start(dir.File("dartlaunchopt"), {});
      caseView.texts[field] = c.text;

      caseEditor.Save();

      if (c.value) {
        EXPECT_TRUE(caseView.errors.empty());
        EXPECT_TRUE(caseView.ended);
        const LauncherSettings stored = Stored("dartlaunch.ini");
        EXPECT_EQ(field == EditorField::Width ? stored.Width : stored.downcount, *c.value);
      } else {
        EXPECT_EQ(caseView.errors,
                  std::vector<std::string>{SourceText("'" + std::string(c.text) + "' は整数ではありません")});
        // A screen reader learns which field to correct.
        EXPECT_EQ(caseView.descriptions,
                  std::vector<std::string>{SourceText(field == EditorField::Width
                                                          ? "「横幅」の値が整数ではありません"
                                                          : "「ドロップダウンの行数」の値が整数ではありません")});
        EXPECT_FALSE(caseView.ended);
        // One bad field holds back the whole save. With DropDownLines at 300px the width is still
        // a valid 111, yet not a byte of the file changes.
        EXPECT_EQ(dir.Read("dartlaunch.ini"), original);
      }
    }
  }
}

TEST_F(SettingsEditorTest, ConversionErrorStopsBeforeTheFileIsCreated) {
  Start();
  view.texts[EditorField::DropDownLines] = "five";
  editor.Save();
  EXPECT_EQ(view.errors, std::vector<std::string>{SourceText("'five' は整数ではありません")});
  // Conversion has to come before the file is opened for writing; otherwise the failed save would
  // leave a new file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("dartlaunch.ini")));

  // A pasted text of megabytes is named in the box shortened.
  const std::string pasted(1024 * 1024, '7');
  // Errors accumulate in the view, so the first message is removed to compare the second one
  // alone.
  view.errors.clear();
  // The expected message shortens the digits without the x. The two match only because the x falls
  // into the part that is cut off.
  view.texts[EditorField::DropDownLines] = pasted + "x";
  editor.Save();
  EXPECT_EQ(view.errors,
            std::vector<std::string>{SourceText("'" + ShortenForDisplay(pasted) + "' は整数ではありません")});

  // The dialog stays: after a correction OK completes.
  view.texts[EditorField::DropDownLines] = "6";
  editor.Save();
  EXPECT_TRUE(view.ended);
  EXPECT_EQ(Stored("dartlaunch.ini").downcount, 6);
}

TEST_F(SettingsEditorTest, RefusedWriteShowsThePathWritesNothingAndStaysOpen) {
  // The settings file lies in a directory that does not exist: the system
  // refuses to create it.
  Start({"missing-dir/dartlaunch.ini"});
  editor.Save();

  // Guards errors[0] in the prefix check below.
  ASSERT_EQ(view.errors.size(), 1u);
  const std::string expected = dir.File("missing-dir/dartlaunch.ini") + SourceText(" に書き込めません");
  // Only the start of the message is compared: the full path and the fixed words. Whatever follows
  // them is left open.
  EXPECT_EQ(view.errors[0].substr(0, expected.size()), expected);
  EXPECT_EQ(view.descriptions, std::vector<std::string>{""});  // no field to name
  EXPECT_FALSE(view.ended);
  // Save does not create the missing directory on its way to the file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing-dir")));
}

TEST_F(SettingsEditorTest, SwitchingFilesLoadsAndWritesTheNameInTheProgramDirectory) {
  TempDir other;
  other.Write("work.ini", "[Path]\ndat_path=other.dat\n");
  dir.Write("dartlaunch.ini", "[Path]\ndat_path=first.dat\n");
  dir.Write("work.ini", "[Path]\ndat_path=beside.dat\n[Pos]\nTop=5\nLeft=6\n");
  Start();
  // Each of the three files has its own dat_path, so the text shown tells which one was read. The
  // chosen path contributes only its name: work.ini from the other directory becomes work.ini
  // beside the program.
  dialogs.answers = {other.File("work.ini")};

  editor.BrowseForSettingsFile();

  EXPECT_EQ(view.Text(EditorField::SettingsName), "work.ini");
  EXPECT_EQ(editor.SettingsPath(), dir.File("work.ini"));
  EXPECT_EQ(view.Text(EditorField::EntryListPath), "beside.dat");
  EXPECT_EQ(view.moves.back(), std::make_pair(6, 5));

  view.texts[EditorField::EntryListPath] = "changed.dat";
  editor.Save();
  EXPECT_EQ(Stored("work.ini").dat_path, "changed.dat");
  // The file actually picked in the dialog stays untouched, and so does the one loaded first.
  EXPECT_EQ(other.Read("work.ini"), "[Path]\ndat_path=other.dat\n");
  EXPECT_EQ(dir.Read("dartlaunch.ini"), "[Path]\ndat_path=first.dat\n");
}

TEST_F(SettingsEditorTest, LoadingAFileClearsTheBoxesThePreviousFileChecked) {
  dir.Write("dartlaunch.ini", kAllFlagsOn);
  dir.Write("off.ini", kAllFlagsOff);
  Start();
  // The switches below prove nothing unless every box starts checked, so the test stops here
  // otherwise.
  ASSERT_EQ(view.checks, AllBoxes(true));

  // Each switch shows exactly the flags of the file switched to; a missing
  // file has every flag off.
  const std::pair<const char*, bool> switches[] = {{"/elsewhere/new.ini", false},
                                                   {"/elsewhere/dartlaunch.ini", true},
                                                   {"/elsewhere/off.ini", false}};
  for (const auto& [chosen, checked] : switches) {
    SCOPED_TRACE(chosen);
    // Assigning replaces the answer list, so each round has exactly one choice. The directory
    // /elsewhere need not exist, as only the name is used. The rounds expect off, on, off, so each
    // one has to change every box.
    dialogs.answers = {test::NativePath(chosen)};  // as the system's dialog writes it
    editor.BrowseForSettingsFile();
    EXPECT_EQ(view.checks, AllBoxes(checked));
  }

  // OK writes the flags of what is shown, not of a file loaded before.
  editor.Save();
  const LauncherSettings stored = Stored("off.ini");
  EXPECT_EQ(stored.title_inifile, 0);
  EXPECT_EQ(stored.title_inifile_name, 0);
  EXPECT_EQ(stored.title_combo_value, 0);
  EXPECT_EQ(stored.combo_down, 0);
}

TEST_F(SettingsEditorTest, CancelledDialogsChangeNothing) {
  dir.Write("dartlaunch.ini", "[Path]\napp_path=ed \"%P\"\n");
  Start();
  const auto textsBefore = view.texts;
  // Reloading the same file would leave the texts equal. The number of frame moves exposes such a
  // load.
  const std::size_t loadsBefore = view.moves.size();
  // One cancel for each of the five calls below. With an empty list they would be cancelled too,
  // but counted as unanswered and reported in TearDown.
  dialogs.answers = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};

  editor.BrowseForSettingsFile();
  editor.BrowseForEntryList();
  editor.BrowseForApp();
  editor.BrowseForShiftApp();
  editor.BrowseForEditor();

  EXPECT_EQ(view.texts, textsBefore);
  EXPECT_EQ(view.moves.size(), loadsBefore);
  EXPECT_EQ(editor.SettingsPath(), dir.File("dartlaunch.ini"));
}

TEST_F(SettingsEditorTest, ChosenPathsReplaceTheFieldAndTheSharedDialogRemembersTheLastFile) {
  Start();
  // This text must not reach the dialog: the first run is recorded with an empty name, because the
  // dialog remembers chosen files and does not read the field.
  view.texts[EditorField::AppPath] = "/opt/ed/ed %P";
  // Answers are used up in call order, whichever dialog asks: vim for the app, a cancel, nano for
  // the editor, list.dat for the entry list and less for the shift app.
  dialogs.answers = {std::string("/usr/bin/vim"), std::nullopt, std::string("/usr/bin/nano"),
                     std::string("/data/list.dat"), std::string("/usr/bin/less")};

  editor.BrowseForApp();  // programs dialog, first run
  editor.BrowseForShiftApp();  // programs dialog, cancelled
  editor.BrowseForEditor();  // programs dialog
  editor.BrowseForEntryList();  // entry list dialog, its own memory
  editor.BrowseForShiftApp();  // programs dialog

  EXPECT_EQ(view.Text(EditorField::AppPath), "/usr/bin/vim");  // the macro is gone
  EXPECT_EQ(view.Text(EditorField::ShiftAppPath), "/usr/bin/less");
  EXPECT_EQ(view.Text(EditorField::EditorPath), "/usr/bin/nano");
  EXPECT_EQ(view.Text(EditorField::EntryListPath), "/data/list.dat");
  // Each entry holds the file the dialog was opened with, not the one chosen in it. The cancel
  // leaves /usr/bin/vim remembered, so it appears twice, then nano takes its place. The entry list
  // run starts empty although programs were already chosen, and its own choice does not disturb
  // the last programs run.
  const std::vector<std::pair<OpenDialogId, std::string>> runs = {
      {OpenDialogId::Programs, ""},
      {OpenDialogId::Programs, "/usr/bin/vim"},
      {OpenDialogId::Programs, "/usr/bin/vim"},
      {OpenDialogId::EntryLists, ""},
      {OpenDialogId::Programs, "/usr/bin/nano"}};
  EXPECT_EQ(dialogs.runs, runs);
}

}  // namespace
}  // namespace dartlaunch
