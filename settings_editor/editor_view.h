// The settings editor's dialog as its logic sees it: eight edit fields, four
// check boxes, the dialog's position, an error box and the end of the program.
// Texts are bytes in the active code page.
#pragma once

#include <string>

namespace dartlaunch {

enum class EditField { Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8 };
enum class CheckBoxId { CheckBox1, CheckBox2, CheckBox3, CheckBox4 };

class EditorView {
 public:
  virtual ~EditorView() = default;

  virtual std::string Text(EditField field) const = 0;
  // Sets a field's text. Never calls back into the editor.
  virtual void SetText(EditField field, const std::string& text) = 0;

  virtual bool Checked(CheckBoxId box) const = 0;
  // Sets a check mark. When the mark changes, the view applies the box's
  // enable and colour rule (check_box_rules.h) exactly as for a click.
  virtual void SetChecked(CheckBoxId box, bool checked) = 0;

  // Puts the dialog's frame at (left, top), moved onto the nearest screen when
  // that lies outside every screen.
  virtual void MoveFrame(int left, int top) = 0;

  // Shows `message` in an error box (with an OK button) and returns when it is
  // dismissed. The dialog stays open.
  virtual void ShowError(const std::string& message) = 0;

  // Closes the dialog and ends the program; nothing is written.
  virtual void EndProgram() = 0;
};

}  // namespace dartlaunch
