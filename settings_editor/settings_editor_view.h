// The settings editor's dialog as its logic sees it: eight edit fields, four
// check boxes, the dialog's position, an error box and the end of the program.
// Texts are bytes in the active code page.
#pragma once

#include <string>

namespace dartlaunch {

// The edit fields, by what they hold.
enum class EditorField {
  SettingsName,   // the settings file's name in the program directory (read-only)
  EntryListPath,  // dat_path
  AppPath,        // app_path
  ShiftAppPath,   // shift_app_path
  EditorPath,     // Edit_path
  Width,          // Width, as integer text
  DisplayName,    // title_inifile_namestring
  DropDownLines,  // downcount, as integer text
};

// The check boxes, by the flag they hold.
enum class EditorCheckBox {
  ShowSettingsInTitle,   // title_inifile
  ShowSelectionInTitle,  // title_combo_value
  ShowDisplayName,       // title_inifile_name
  DropDownList,          // combo_down
};

class SettingsEditorView {
 public:
  virtual ~SettingsEditorView() = default;

  virtual std::string Text(EditorField field) const = 0;
  // Sets a field's text. Never calls back into the editor.
  virtual void SetText(EditorField field, const std::string& text) = 0;

  virtual bool Checked(EditorCheckBox box) const = 0;
  // Sets a check mark. When the mark changes, the view applies the box's
  // enable and colour rule (check_box_rules.h) exactly as for a click.
  virtual void SetChecked(EditorCheckBox box, bool checked) = 0;

  // Puts the dialog's frame at (left, top), moved onto the nearest screen when
  // that lies outside every screen.
  virtual void MoveFrame(int left, int top) = 0;

  // Shows `message` in an error box (with an OK button) and returns when it is
  // dismissed. The dialog stays open. `description`, when not empty, is the
  // box's accessible description: which field to correct, for a screen
  // reader (the message itself names only the text).
  virtual void ShowError(const std::string& message, const std::string& description) = 0;

  // Closes the dialog and ends the program; nothing is written.
  virtual void EndProgram() = 0;
};

}  // namespace dartlaunch
