/*
 * Checks two decision functions against tables of cases: DecideKeyDown, which maps a key code,
 * modifiers and one setting to a command, and DecideKeyPress, which judges a typed character. Each
 * row goes through GetParam into a single call, and every field of the outcome is compared on its
 * own, so a failure shows which part differs. The two tables complement each other: Esc gets no
 * command as a key going down and closes as a character. The calls share no state, so the rows can
 * run in any order.
 */
#include "launcher/key_table.h"

#include <gtest/gtest.h>

#include <ostream>

namespace dartlaunch {

// Found by argument-dependent lookup when a check prints a command.
static std::ostream& operator<<(std::ostream& out, KeyCommand command) {
  // With no default label, a compiler that warns about unhandled enumerators can point here when a
  // command is added.
  switch (command) {
    case KeyCommand::None: return out << "None";
    case KeyCommand::LaunchShift: return out << "LaunchShift";
    case KeyCommand::Launch: return out << "Launch";
    case KeyCommand::OpenEntryList: return out << "OpenEntryList";
    case KeyCommand::OpenSettings: return out << "OpenSettings";
    case KeyCommand::StartSettingsEditor: return out << "StartSettingsEditor";
  }
  // Reached only by a value that matches no case above; it prints nothing but still returns the
  // stream.
  return out;
}

namespace {

constexpr Modifiers kNone{};
// The flags are positional: shift, ctrl, alt. All are bool, so swapping the fields of Modifiers
// would still compile and give these constants the wrong meaning.
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};
constexpr Modifiers kAlt{false, false, true};
constexpr Modifiers kShiftCtrl{true, true, false};
constexpr Modifiers kShiftAlt{true, false, true};
constexpr Modifiers kCtrlAlt{false, true, true};

struct KeyDownCase {
  const char* what;
  int key;
  Modifiers modifiers;
  // Decides the result for Shift+Enter only: true gives LaunchShift, false gives Launch. With Ctrl
  // or Alt also held, Enter gives Launch even when this is true.
  bool shiftTemplateSet;
  KeyCommand command;
  // Not implied by the command: F12 yields StartSettingsEditor and is still left unconsumed.
  bool consumed;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KeyDownCase& c, std::ostream* os) { *os << c.what; }


class KeyDownTable : public ::testing::TestWithParam<KeyDownCase> {};

TEST_P(KeyDownTable, PicksTheRow) {
  const KeyDownCase& c = GetParam();
  const KeyDownOutcome outcome = DecideKeyDown(c.key, c.modifiers, c.shiftTemplateSet);
  EXPECT_EQ(outcome.command, c.command) << c.what;
  EXPECT_EQ(outcome.consumed, c.consumed) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeyDownTable,
    ::testing::Values(
        KeyDownCase{"Enter", kKeyEnter, kNone, true, KeyCommand::Launch, true},
        KeyDownCase{"Shift+Enter, shift template set", kKeyEnter, kShift, true, KeyCommand::LaunchShift, true},
        KeyDownCase{"Shift+Enter, shift template empty", kKeyEnter, kShift, false, KeyCommand::Launch, true},
        KeyDownCase{"Ctrl+Enter", kKeyEnter, kCtrl, true, KeyCommand::Launch, true},
        KeyDownCase{"Alt+Enter", kKeyEnter, kAlt, true, KeyCommand::Launch, true},
        KeyDownCase{"Shift+Ctrl+Enter", kKeyEnter, kShiftCtrl, true, KeyCommand::Launch, true},
        KeyDownCase{"Shift+Alt+Enter", kKeyEnter, kShiftAlt, true, KeyCommand::Launch, true},
        KeyDownCase{"Ctrl+D", kKeyD, kCtrl, false, KeyCommand::OpenEntryList, true},
        KeyDownCase{"D alone", kKeyD, kNone, false, KeyCommand::None, false},
        KeyDownCase{"Ctrl+Shift+D", kKeyD, kShiftCtrl, false, KeyCommand::None, false},
        KeyDownCase{"Alt+D", kKeyD, kAlt, false, KeyCommand::None, false},
        KeyDownCase{"Ctrl+Alt+D", kKeyD, kCtrlAlt, false, KeyCommand::None, false},
        KeyDownCase{"Ctrl+I", kKeyI, kCtrl, false, KeyCommand::OpenSettings, true},
        KeyDownCase{"Shift+I", kKeyI, kShift, false, KeyCommand::None, false},
        KeyDownCase{"Ctrl+Shift+I", kKeyI, kShiftCtrl, false, KeyCommand::None, false},
        KeyDownCase{"F12", kKeyF12, kNone, false, KeyCommand::StartSettingsEditor, false},
        KeyDownCase{"Shift+F12", kKeyF12, kShift, true, KeyCommand::StartSettingsEditor, false},
        KeyDownCase{"Ctrl+F12", kKeyF12, kCtrl, false, KeyCommand::StartSettingsEditor, false},
        KeyDownCase{"Esc goes down as a key: no row", kKeyEscape, kNone, false, KeyCommand::None, false},
        KeyDownCase{"Ctrl+E", 69, kCtrl, false, KeyCommand::None, false},
        KeyDownCase{"a consumed key (code 0)", 0, kCtrl, true, KeyCommand::None, false}));

struct KeyPressCase {
  const char* what;
  // A character, not a key code: Ctrl+D can arrive here as 4, where the key-down table uses kKeyD.
  char32_t character;
  bool ctrlDown;
  KeyPressOutcome expected;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KeyPressCase& c, std::ostream* os) { *os << c.what; }


class KeyPressTable : public ::testing::TestWithParam<KeyPressCase> {};

TEST_P(KeyPressTable, ConsumesEscAndCtrlCharacters) {
  const KeyPressCase& c = GetParam();
  const KeyPressOutcome outcome = DecideKeyPress(c.character, c.ctrlDown);
  EXPECT_EQ(outcome.consumed, c.expected.consumed) << c.what;
  EXPECT_EQ(outcome.stopAutoDropDown, c.expected.stopAutoDropDown) << c.what;
  EXPECT_EQ(outcome.close, c.expected.close) << c.what;
}

// Ctrl is what gets a character other than Esc consumed: 4 and 'd' are with it held, while
// backspace, 8, passes through without it although it is a control character too.
INSTANTIATE_TEST_SUITE_P(
    Characters, KeyPressTable,
    ::testing::Values(
        //                                        consumed, stop drop-down, close
        KeyPressCase{"Esc", kCharEscape, false, {true, true, true}},
        KeyPressCase{"Ctrl+Esc", kCharEscape, true, {true, true, true}},
        KeyPressCase{"a", U'a', false, {false, false, false}},
        KeyPressCase{"Ctrl+D as a control character", 4, true, {true, false, false}},
        KeyPressCase{"Ctrl with a letter", U'd', true, {true, false, false}},
        KeyPressCase{"a kana", U'あ', false, {false, false, false}},
        KeyPressCase{"backspace", 8, false, {false, false, false}}));

}  // namespace
}  // namespace dartlaunch
