// What the check boxes of the settings editor enable and colour. Each rule
// depends on one box's check mark only and runs whenever that mark changes,
// by a click or by the program.
#pragma once

namespace dartlaunch {

// An edit field's background: the system's window colour, or silver (C0C0C0).
enum class FieldColour { Window, Silver };

// CheckBox1Click: CheckBox3 (show by name) is enabled exactly when CheckBox1
// is checked. CheckBox3's own check mark is left alone.
inline bool CheckBox3Enabled(bool checkBox1Checked) { return checkBox1Checked; }

// CheckBox3Click: the display name Edit7 is usable only when CheckBox3 is checked.
struct NameFieldState {
  bool edit7Enabled;
  FieldColour edit7Colour;
};
inline NameFieldState NameFieldFor(bool checkBox3Checked) {
  return {checkBox3Checked, checkBox3Checked ? FieldColour::Window : FieldColour::Silver};
}

// CheckBox4Click: the line count's label follows CheckBox4, and Edit8 is
// greyed when it is unchecked, yet Edit8 stays enabled and accepts typing.
struct LineCountState {
  bool label7Enabled;
  FieldColour edit8Colour;
};
inline LineCountState LineCountFor(bool checkBox4Checked) {
  return {checkBox4Checked, checkBox4Checked ? FieldColour::Window : FieldColour::Silver};
}

// CheckBox2 (show the selection in the title bar) has no rule.

}  // namespace dartlaunch
