// What the check boxes of the settings editor enable and colour. Each rule
// depends on one box's check mark only and runs whenever that mark changes,
// by a click or by the program.
#pragma once

namespace dartlaunch {

// An edit field's background: the system's window colour, or silver (C0C0C0).
enum class FieldColour { Window, Silver };

// ShowSettingsInTitle: the ShowDisplayName box is enabled exactly when the
// settings file is shown in the title. ShowDisplayName's own mark is left alone.
inline bool DisplayNameBoxEnabled(bool settingsInTitle) { return settingsInTitle; }

// ShowDisplayName: the display name field is usable only while it is checked.
struct DisplayNameFieldState {
  bool enabled;
  FieldColour colour;
};
inline DisplayNameFieldState DisplayNameFieldFor(bool showDisplayName) {
  return {showDisplayName, showDisplayName ? FieldColour::Window : FieldColour::Silver};
}

// DropDownList: the line count's label follows the box, and the line count
// field is greyed while it is unchecked, yet stays enabled and accepts typing.
struct DropDownLinesState {
  bool labelEnabled;
  FieldColour fieldColour;
};
inline DropDownLinesState DropDownLinesFor(bool dropDownList) {
  return {dropDownList, dropDownList ? FieldColour::Window : FieldColour::Silver};
}

// ShowSelectionInTitle has no rule.

}  // namespace dartlaunch
