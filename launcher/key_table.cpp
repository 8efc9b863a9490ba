/*
 * Turns key events into plain outcomes without acting on them; for a key going down the first
 * matching row returns.
 */
#include "launcher/key_table.h"

namespace dartlaunch {

KeyDownOutcome DecideKeyDown(int key, Modifiers modifiers, bool shiftTemplateSet) {
  // Each row that consumes the key clears it, so later rows cannot match.
  if (key == kKeyEnter && modifiers.ExactlyShift() && shiftTemplateSet) {
    return {KeyCommand::LaunchShift, true};
  }
  // Must stay below the Shift row: Shift+Enter lands here when no shift template is set, as does
  // Ctrl+Enter.
  if (key == kKeyEnter) return {KeyCommand::Launch, true};
  if (key == kKeyD && modifiers.ExactlyCtrl()) return {KeyCommand::OpenEntryList, true};
  if (key == kKeyI && modifiers.ExactlyCtrl()) return {KeyCommand::OpenSettings, true};
  if (key == kKeyF12) return {KeyCommand::StartSettingsEditor, false};
  return {};
}

KeyPressOutcome DecideKeyPress(char32_t character, bool ctrlDown) {
  KeyPressOutcome outcome;
  if (character == kCharEscape) {
    outcome.consumed = true;
    outcome.stopAutoDropDown = true;
    outcome.close = true;
  }
  // Tested apart from Esc, so Ctrl+Esc still closes.
  if (ctrlDown) outcome.consumed = true;
  return outcome;
}

}  // namespace dartlaunch
