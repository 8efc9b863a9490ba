// The settings editor's cycle: find the settings file, load its values into
// the dialog, switch to another file, and on OK convert and write everything
// back before the program ends (Cancel ends without writing).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/launcher_settings.h"
#include "common/program_files.h"
#include "platform/code_page.h"
#include "settings_editor/settings_editor_view.h"
#include "settings_editor/file_dialogs.h"
#include "settings_editor/settings_store.h"

namespace dartlaunch {

// The accessible description of the error box of a field that does not
// hold an integer, naming the field by its label:
// "「<label>」の値が整数ではありません", as bytes in `codePage`.
std::string NotAnIntegerDescription(EditorField field, const CodePage& codePage = CodePage::Active());

class SettingsEditor {
 public:
  // The editor keeps references to all three; they must outlive it.
  SettingsEditor(SettingsEditorView& view, SettingsStore& store, FileDialogRunner& dialogs);

  // Creation of the dialog. The settings file name is the first of
  // `arguments` (those after the program name), or "dartlaunch.ini" without
  // one; the path is the folder of `files` (LocateProgramFiles; a plain
  // executable path means beside the program) followed by the name. Where
  // the files live in the user's folder, a missing settings file shows the
  // values a new user's file gets (SeedSettings) instead of the defaults.
  // The settings name field gets the name (loading the file when that changes
  // the field), then the file is loaded once more.
  void Start(const ProgramFiles& files, const std::vector<std::string>& arguments);

  // The settings name field's text changed: the name becomes that text, the
  // path the program directory followed by it, and the file is loaded.
  void OnSettingsNameChanged();

  // Reads the file at the settings path (one batch), moves the dialog to the
  // stored Left/Top, fills every field and sets every check box to its flag:
  // checked when the flag is greater than 0, unchecked otherwise, so nothing
  // of a previously loaded file is left behind. A missing file shows the
  // defaults with all boxes unchecked, or in the user's folder the values of
  // a new user's file (see Start), so that OK makes a working file.
  void LoadSettings();

  // The "..." buttons. Each runs its file-open dialog; a cancelled dialog
  // changes nothing. BrowseForSettingsFile puts the part of the chosen path
  // after its last separator into the settings name field (which switches
  // files when the name differs); the others put the whole chosen path into
  // their field (entry list, app, shift app, editor).
  void BrowseForSettingsFile();
  void BrowseForEntryList();
  void BrowseForApp();
  void BrowseForShiftApp();
  void BrowseForEditor();

  // OK. Takes the flags from the check boxes (disabled ones by their mark) and
  // the texts from the fields; converts the Width and DropDownLines fields by
  // ParseInteger. A field that does not convert shows NotAnIntegerMessage with
  // its text, described by NotAnIntegerDescription of the field, and stops
  // before the file is opened. Otherwise writes every key
  // of the editor (never Top or Left) in one batch and ends the program; a
  // refused write shows the SettingsWriteError's text, leaves the file as it
  // was and keeps the dialog open.
  void Save();

  // Cancel (and the dialog's close box): ends the program without writing.
  void Cancel();

  const std::string& SettingsName() const { return settingsName_; }
  const std::string& SettingsPath() const { return settingsPath_; }
  const std::string& ProgramDirectory() const { return programDirectory_; }

 private:
  // Sets the settings name field to `name`; a different text counts as the
  // field's change.
  void SetSettingsName(const std::string& name);
  void ChooseInto(OpenDialogId dialog, EditorField field);
  std::optional<std::string> RunDialog(OpenDialogId dialog);

  SettingsEditorView& view_;
  SettingsStore& store_;
  FileDialogRunner& dialogs_;

  std::string programDirectory_;  // the folder of the files: beside the program or the user's
  std::string settingsName_;
  std::string settingsPath_;
  // The values last loaded or taken from the dialog (Top and Left unused).
  LauncherSettings values_;
  // What a missing settings file shows.
  LauncherSettings missingFileValues_;
  // Each dialog object opens on the file last chosen through it.
  std::array<std::string, 3> lastChosen_;
};

}  // namespace dartlaunch
