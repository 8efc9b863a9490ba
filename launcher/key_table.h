// What the launcher's drop-down list does with a key, as plain decisions that
// the window carries out.
//
// Key codes are the virtual-key codes the commands are known by: Enter 13,
// Esc 27, D 68, I 73, F12 123. The window translates its toolkit's keys to
// these before asking.
#pragma once

namespace dartlaunch {

inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyD = 68;
inline constexpr int kKeyI = 73;
inline constexpr int kKeyF12 = 123;

// The character Esc, as it arrives with a typed character.
inline constexpr char32_t kCharEscape = 27;

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;

  // Shift held with neither Ctrl nor Alt.
  bool ExactlyShift() const { return shift && !ctrl && !alt; }
  // Ctrl held with neither Shift nor Alt.
  bool ExactlyCtrl() const { return ctrl && !shift && !alt; }
};

enum class KeyCommand {
  None,
  LaunchShift,          // Launch with shift_app_path
  Launch,               // Launch with app_path
  OpenEntryList,        // the entry list file in the text editor
  OpenSettings,         // the settings file in the text editor
  StartSettingsEditor,  // the settings editor beside the launcher
};

struct KeyDownOutcome {
  KeyCommand command = KeyCommand::None;
  // The key goes no further: no later row, and not the list's own handling.
  bool consumed = false;
};

// OnKeyDown's table, rows checked in order for one key press:
// 1. Enter, exactly Shift, shift_app_path set: consumed, LaunchShift.
// 2. Enter not consumed by row 1, any modifiers: consumed, Launch.
// 3. D, exactly Ctrl: consumed, OpenEntryList.
// 4. I, exactly Ctrl: consumed, OpenSettings.
// 5. F12, any modifiers: StartSettingsEditor, not consumed.
// Any other key: nothing.
KeyDownOutcome DecideKeyDown(int key, Modifiers modifiers, bool shiftTemplateSet);

struct KeyPressOutcome {
  bool consumed = false;          // the character is not typed into the field
  bool stopAutoDropDown = false;  // switch automatic drop-down on typing off
  bool close = false;             // ask the window to close
};

// OnCharacter, for a character typed into the list before auto-complete
// sees it: Esc is consumed, stops the automatic drop-down and closes; any
// character while Ctrl is down is consumed, so Ctrl combinations never put
// control characters into the field.
KeyPressOutcome DecideKeyPress(char32_t character, bool ctrlDown);

}  // namespace dartlaunch
