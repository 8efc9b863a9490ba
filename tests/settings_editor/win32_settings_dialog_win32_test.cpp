// The Win32 settings dialog, built hidden and driven through its controls'
// messages as the user's clicks and typing would: the controls against the
// layout table, the tab order, the check-box rules and colours, and OK,
// Cancel and the close box against real settings files.
#include "settings_editor/win32/win32_settings_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/integer_text.h"
#include "common/settings_file.h"
#include "gui/win32/text_edge_win32.h"
#include "gui/win32/window_win32.h"
#include "platform/code_page.h"
#include "settings_editor/settings_store.h"
#include "settings_editor/win32/win32_file_dialogs.h"
#include "tests/settings_editor/scripted_dialogs.h"
#include "tests/support/msaa_win32.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::TempDir;

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The control's rectangle in the dialog's client area.
RECT ClientRect(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The colour of the background brush the dialog hands an edit field when it
// asks how to paint itself (an enabled field asks with WM_CTLCOLOREDIT, a
// disabled one with WM_CTLCOLORSTATIC).
COLORREF FieldBackground(HWND dialog, HWND field) {
  HDC context = CreateCompatibleDC(nullptr);
  const UINT message = IsWindowEnabled(field) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(dialog, message, reinterpret_cast<WPARAM>(context), reinterpret_cast<LPARAM>(field)));
  DeleteDC(context);
  LOGBRUSH description{};
  if (!brush || GetObjectW(brush, sizeof description, &description) != sizeof description) {
    return CLR_INVALID;
  }
  return description.lbColor;
}

// The height the control's text needs in the control's font.
int TextHeight(HWND control) {
  HDC context = GetDC(control);
  HGDIOBJ previous = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  const std::wstring text = win32::WindowText(control);
  RECT bounds{0, 0, 0, 0};
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &bounds,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(context, previous);
  ReleaseDC(control, context);
  return bounds.bottom - bounds.top;
}

// Fields and buttons keep their designed top and height. A caption is at
// least as tall as designed and as its text, covers its designed box, and
// moves up only as far as it grew (to stay clear of a field below it).
template <typename Scale>
void ExpectRowKept(const ControlLayout& layout, HWND control, const RECT& rect, Scale scaled) {
  const int height = rect.bottom - rect.top;
  if (layout.kind == ControlKind::Edit || layout.kind == ControlKind::Button) {
    EXPECT_EQ(rect.top, scaled(layout.top));
    EXPECT_EQ(height, scaled(layout.height));
    return;
  }
  EXPECT_GE(height, scaled(layout.height));
  EXPECT_GE(height, TextHeight(control)) << "the text is cut off at the bottom";
  EXPECT_LE(rect.top, scaled(layout.top));
  EXPECT_GE(rect.bottom, scaled(layout.top + layout.height));
}

constexpr char kAllFlagsOn[] =
    "[title]\ntitle_inifile=1\ntitle_inifile_name=1\ntitle_combo_value=1\n"
    "[combo]\ncombo_down=1\n";

class Win32SettingsDialogTest : public ::testing::Test {
 protected:
  // Builds the dialog for the program "dartlaunchopt.exe" in the temporary folder.
  Win32SettingsDialog& Open(const std::vector<std::string>& arguments = {}) {
    dialog.emplace(store, dialogs, ProgramFiles(dir.File("dartlaunchopt.exe")), arguments,
                   [this](HWND owner, const std::wstring& message, const std::wstring& description) {
                     EXPECT_EQ(owner, dialog->Window());
                     errors.push_back(message);
                     descriptions.push_back(description);
                   });
    return *dialog;
  }
  HWND Control(DialogControl control) const { return dialog->Control(control); }
  void Click(DialogControl control) const { SendMessageW(Control(control), BM_CLICK, 0, 0); }
  bool IsChecked(DialogControl box) const {
    return SendMessageW(Control(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void Type(DialogControl field, const wchar_t* text) const { SetWindowTextW(Control(field), text); }

  TempDir dir;
  SettingsFileStore store;
  test::ScriptedDialogs dialogs;
  std::vector<std::wstring> errors;
  std::vector<std::wstring> descriptions;  // the error boxes' accessible descriptions
  std::optional<Win32SettingsDialog> dialog;
};

TEST_F(Win32SettingsDialogTest, ControlsAreBuiltFromTheLayoutTable) {
  Win32SettingsDialog& shown = Open();
  HWND window = shown.Window();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(win32::WindowText(window), L"DartLaunchOpt");
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX));

  const UINT dpi = GetDpiForWindow(window);
  const auto scaled = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, scaled(kDialogClientWidth));
  EXPECT_EQ(client.bottom, scaled(kDialogClientHeight));

  std::set<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.insert(child);
  }
  // The table's controls and the display name field's hidden label.
  EXPECT_EQ(children.size(), kDialogLayout.size() + 1);
  HWND hiddenLabel = shown.DisplayNameLabel();
  ASSERT_TRUE(children.count(hiddenLabel));
  EXPECT_EQ(ClassName(hiddenLabel), L"Static");
  EXPECT_FALSE(IsWindowVisible(hiddenLabel));
  EXPECT_FALSE(GetWindowLongPtrW(hiddenLabel, GWL_STYLE) & WS_TABSTOP);

  for (const ControlLayout& layout : kDialogLayout) {
    SCOPED_TRACE(layout.name);
    HWND control = Control(layout.control);
    ASSERT_TRUE(children.count(control));
    EXPECT_EQ(GetDlgItem(window, Win32SettingsDialog::ControlId(layout.control)), control);
    const LONG_PTR controlStyle = GetWindowLongPtrW(control, GWL_STYLE);
    switch (layout.kind) {
      case ControlKind::Label: EXPECT_EQ(ClassName(control), L"Static"); break;
      case ControlKind::Edit: EXPECT_EQ(ClassName(control), L"Edit"); break;
      case ControlKind::Button:
        EXPECT_EQ(ClassName(control), L"Button");
        EXPECT_EQ(controlStyle & BS_TYPEMASK, BS_PUSHBUTTON);
        break;
      case ControlKind::CheckBox:
        EXPECT_EQ(ClassName(control), L"Button");
        EXPECT_EQ(controlStyle & BS_TYPEMASK, BS_AUTOCHECKBOX);
        break;
    }
    // Captions arrive as UTF-16 whatever the active code page; edit fields
    // hold the loaded values instead (the defaults here: no file).
    if (layout.kind != ControlKind::Edit) {
      EXPECT_EQ(win32::WindowText(control), win32::WideFromUtf8(layout.caption));
    }
    EXPECT_EQ((controlStyle & WS_TABSTOP) != 0, layout.tabIndex >= 0);

    // Rows stay as designed; a caption may grow to fit its text, and only
    // what shares its row may give way.
    const RECT rect = ClientRect(control);
    ExpectRowKept(layout, control, rect, scaled);
    bool rowHasGrownCaption = false;
    for (const ControlLayout& other : kDialogLayout) {
      if (other.top != layout.top || other.kind == ControlKind::Edit || other.kind == ControlKind::Button) continue;
      const RECT otherRect = ClientRect(Control(other.control));
      if (otherRect.right - otherRect.left > scaled(other.width)) rowHasGrownCaption = true;
    }
    if (layout.kind == ControlKind::Edit || layout.kind == ControlKind::Button) {
      if (!rowHasGrownCaption) {
        EXPECT_EQ(rect.left, scaled(layout.left));
        EXPECT_EQ(rect.right - rect.left, scaled(layout.width));
      }
    } else {
      EXPECT_EQ(rect.left, scaled(layout.left));
    }
    // A caption, grown or not, runs into nothing (the design itself lets edit
    // fields and their buttons share a pixel column).
    for (const ControlLayout& other : kDialogLayout) {
      const bool caption = layout.kind == ControlKind::Label || layout.kind == ControlKind::CheckBox;
      if (other.control == layout.control || !caption) continue;
      const RECT otherRect = ClientRect(Control(other.control));
      RECT overlap{};
      EXPECT_FALSE(IntersectRect(&overlap, &rect, &otherRect)) << "overlaps " << other.name;
    }
  }
  // The settings name is chosen through its button only.
  EXPECT_TRUE(GetWindowLongPtrW(Control(DialogControl::SettingsNameEdit), GWL_STYLE) & ES_READONLY);
}

TEST_F(Win32SettingsDialogTest, AnotherDpiScalesTheDialogAndEveryControl) {
  Win32SettingsDialog& shown = Open();
  // One and a half times: the dialog still fits the screen of Wine's null driver.
  const UINT dpi = GetDpiForWindow(shown.Window()) * 3 / 2;
  RECT suggested{40, 30, 600, 700};
  SendMessageW(shown.Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  const auto scaled = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };

  RECT frame{};
  GetWindowRect(shown.Window(), &frame);
  EXPECT_EQ(frame.left, 40);
  EXPECT_EQ(frame.top, 30);
  RECT client{};
  GetClientRect(shown.Window(), &client);
  EXPECT_EQ(client.right, scaled(kDialogClientWidth));
  EXPECT_EQ(client.bottom, scaled(kDialogClientHeight));
  for (const ControlLayout& layout : kDialogLayout) {
    SCOPED_TRACE(layout.name);
    const RECT rect = ClientRect(Control(layout.control));
    EXPECT_EQ(rect.left, scaled(layout.left));
    ExpectRowKept(layout, Control(layout.control), rect, scaled);
  }
}

TEST_F(Win32SettingsDialogTest, TabVisitsTheControlsInTheTableOrder) {
  Open(std::vector<std::string>{});
  std::map<int, HWND> expected;
  for (const ControlLayout& layout : kDialogLayout) {
    if (layout.tabIndex >= 0) expected[layout.tabIndex] = Control(layout.control);
  }
  std::vector<HWND> expectedOrder;
  for (const auto& [index, control] : expected) expectedOrder.push_back(control);

  // Tab follows the stacking order of the controls that take the focus.
  std::vector<HWND> order;
  for (HWND child = GetWindow(dialog->Window(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) order.push_back(child);
  }
  EXPECT_EQ(order, expectedOrder);
}

TEST_F(Win32SettingsDialogTest, EachLabelStandsRightBeforeItsFieldWhereWindowsLooksForTheFieldsName) {
  Open();
  for (const ControlLayout& layout : kDialogLayout) {
    if (const std::optional<DialogControl> label = LabelOf(layout.control)) {
      EXPECT_EQ(GetWindow(Control(layout.control), GW_HWNDPREV), Control(*label)) << layout.name;
    }
  }
  // The field without a label of its own has a hidden one: otherwise the
  // label of a field further back would name it.
  EXPECT_EQ(GetWindow(Control(DialogControl::DisplayNameEdit), GW_HWNDPREV), dialog->DisplayNameLabel());
  EXPECT_EQ(win32::WindowText(dialog->DisplayNameLabel()),
            win32::WideFromUtf8(AccessibleNameOf(DialogControl::DisplayNameEdit)));
}

TEST_F(Win32SettingsDialogTest, ScreenReadersHearEveryControlByItsName) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Open();
  const bool services = test::PropertyServicesWork();
  RecordProperty("accessibility_property_services", services ? "yes" : "no (Wine: E_NOTIMPL)");

  const test::MsaaReport window = test::AskMsaa(dialog->Window());
  ASSERT_EQ(window.result, S_OK);
  EXPECT_EQ(window.name, L"DartLaunchOpt");
  EXPECT_EQ(window.role, services ? ROLE_SYSTEM_DIALOG : ROLE_SYSTEM_CLIENT);

  for (const ControlLayout& layout : kDialogLayout) {
    SCOPED_TRACE(layout.name);
    const test::MsaaReport control = test::AskMsaa(Control(layout.control));
    ASSERT_TRUE(SUCCEEDED(control.result));
    const std::wstring expected = win32::WideFromUtf8(AccessibleNameOf(layout.control));
    if (layout.kind == ControlKind::Edit) {
      EXPECT_EQ(control.role, ROLE_SYSTEM_TEXT);
    }
    if (layout.kind == ControlKind::Label || layout.kind == ControlKind::Edit || services) {
      // The standard controls' own names, a field's by its label; the
      // buttons' through the services.
      EXPECT_EQ(control.name, expected);
    } else {
      // Without the services a button is heard by its caption.
      EXPECT_EQ(control.name, win32::WideFromUtf8(layout.caption));
    }
  }
  CoUninitialize();
}

TEST_F(Win32SettingsDialogTest, CheckBoxClicksApplyTheRules) {
  Open();
  HWND window = dialog->Window();
  // No file: every box unchecked.
  EXPECT_FALSE(IsWindowEnabled(Control(DialogControl::ShowDisplayNameBox)));
  EXPECT_FALSE(IsWindowEnabled(Control(DialogControl::DisplayNameEdit)));
  EXPECT_EQ(FieldBackground(window, Control(DialogControl::DisplayNameEdit)), Win32SettingsDialog::Silver());
  EXPECT_FALSE(IsWindowEnabled(Control(DialogControl::DropDownLinesLabel)));
  EXPECT_TRUE(IsWindowEnabled(Control(DialogControl::DropDownLinesEdit)));
  EXPECT_EQ(FieldBackground(window, Control(DialogControl::DropDownLinesEdit)), Win32SettingsDialog::Silver());
  EXPECT_EQ(FieldBackground(window, Control(DialogControl::WidthEdit)), GetSysColor(COLOR_WINDOW));

  Click(DialogControl::ShowSettingsInTitleBox);
  EXPECT_TRUE(IsChecked(DialogControl::ShowSettingsInTitleBox));
  EXPECT_TRUE(IsWindowEnabled(Control(DialogControl::ShowDisplayNameBox)));
  EXPECT_FALSE(IsWindowEnabled(Control(DialogControl::DisplayNameEdit)));

  Click(DialogControl::ShowDisplayNameBox);
  EXPECT_TRUE(IsChecked(DialogControl::ShowDisplayNameBox));
  EXPECT_TRUE(IsWindowEnabled(Control(DialogControl::DisplayNameEdit)));
  EXPECT_EQ(FieldBackground(window, Control(DialogControl::DisplayNameEdit)), GetSysColor(COLOR_WINDOW));

  // Unchecking the title box disables the display name box but keeps its mark
  // and the field it governs.
  Click(DialogControl::ShowSettingsInTitleBox);
  EXPECT_FALSE(IsWindowEnabled(Control(DialogControl::ShowDisplayNameBox)));
  EXPECT_TRUE(IsChecked(DialogControl::ShowDisplayNameBox));
  EXPECT_TRUE(IsWindowEnabled(Control(DialogControl::DisplayNameEdit)));

  Click(DialogControl::DropDownListBox);
  EXPECT_TRUE(IsWindowEnabled(Control(DialogControl::DropDownLinesLabel)));
  EXPECT_EQ(FieldBackground(window, Control(DialogControl::DropDownLinesEdit)), GetSysColor(COLOR_WINDOW));
  Click(DialogControl::DropDownListBox);
  EXPECT_FALSE(IsWindowEnabled(Control(DialogControl::DropDownLinesLabel)));
  EXPECT_EQ(FieldBackground(window, Control(DialogControl::DropDownLinesEdit)), Win32SettingsDialog::Silver());
}

TEST_F(Win32SettingsDialogTest, LoadedMarksApplyTheRulesToo) {
  dir.Write("dartlaunch.ini", kAllFlagsOn);
  Open();
  for (DialogControl box : {DialogControl::ShowSettingsInTitleBox, DialogControl::ShowDisplayNameBox,
                            DialogControl::ShowSelectionInTitleBox, DialogControl::DropDownListBox}) {
    EXPECT_TRUE(IsChecked(box));
  }
  EXPECT_TRUE(IsWindowEnabled(Control(DialogControl::ShowDisplayNameBox)));
  EXPECT_TRUE(IsWindowEnabled(Control(DialogControl::DisplayNameEdit)));
  EXPECT_TRUE(IsWindowEnabled(Control(DialogControl::DropDownLinesLabel)));
  EXPECT_EQ(FieldBackground(dialog->Window(), Control(DialogControl::DisplayNameEdit)), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(FieldBackground(dialog->Window(), Control(DialogControl::DropDownLinesEdit)), GetSysColor(COLOR_WINDOW));
}

TEST_F(Win32SettingsDialogTest, OkWritesWhatWasTypedAndEndsTheProgram) {
  dir.Write("dartlaunch.ini", "[Path]\ndat_path=list.dat\n[Pos]\nWidth=300\n");
  Open();
  EXPECT_EQ(win32::WindowText(Control(DialogControl::SettingsNameEdit)), L"dartlaunch.ini");
  EXPECT_EQ(win32::WindowText(Control(DialogControl::EntryListEdit)), L"list.dat");
  bool ended = false;
  dialog->OnEnded([&ended] { ended = true; });

  Type(DialogControl::WidthEdit, L"640");
  Type(DialogControl::AppPathEdit, L"\u30E1\u30E2\u5E33 \"%P\"");  // メモ帳 "%P"
  Click(DialogControl::ShowSettingsInTitleBox);
  Click(DialogControl::OkButton);

  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(ended);
  EXPECT_TRUE(dialog->Ended());
  const SettingsFile stored(dir.File("dartlaunch.ini"));
  EXPECT_EQ(stored.ReadInteger("Pos", "Width", 0), 640);
  EXPECT_EQ(stored.ReadInteger("title", "title_inifile", -1), 1);
  EXPECT_EQ(stored.ReadString("Path", "app_path", ""), CodePage::Active().FromUtf8("メモ帳 \"%P\""));
  EXPECT_EQ(stored.ReadString("Path", "dat_path", ""), "list.dat");
}

TEST_F(Win32SettingsDialogTest, AFieldThatIsNoIntegerGoesToTheErrorBoxAndNothingIsWritten) {
  const std::string original = "[Pos]\nWidth=300\n";
  dir.Write("dartlaunch.ini", original);
  Open();
  Type(DialogControl::DropDownLinesEdit, L"12x");
  Click(DialogControl::OkButton);

  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], win32::WideFromActive(NotAnIntegerMessage("12x")));
  EXPECT_NE(errors[0].find(L"12x"), std::wstring::npos);
  // A screen reader learns which field to correct.
  EXPECT_EQ(descriptions, std::vector<std::wstring>{win32::WideFromActive(
                              NotAnIntegerDescription(EditorField::DropDownLines))});
  EXPECT_FALSE(dialog->Ended());
  EXPECT_EQ(dir.Read("dartlaunch.ini"), original);
}

TEST_F(Win32SettingsDialogTest, CancelAndTheCloseBoxEndWithoutWriting) {
  const std::string original = "[Pos]\nWidth=300\n";
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    dir.Write("dartlaunch.ini", original);
    Open();
    Type(DialogControl::WidthEdit, L"640");
    if (closeBox) {
      SendMessageW(dialog->Window(), WM_CLOSE, 0, 0);
    } else {
      Click(DialogControl::CancelButton);
    }
    EXPECT_TRUE(dialog->Ended());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(dir.Read("dartlaunch.ini"), original);
  }
}

TEST_F(Win32SettingsDialogTest, BrowseButtonsPutTheChosenFileIntoTheirField) {
  Open();
  dialogs.answers = {std::string("C:\\lists\\main.dat"), std::nullopt, std::string("C:\\tools\\edit.exe")};
  Click(DialogControl::BrowseEntryListButton);
  EXPECT_EQ(win32::WindowText(Control(DialogControl::EntryListEdit)), L"C:\\lists\\main.dat");
  const std::wstring before = win32::WindowText(Control(DialogControl::AppPathEdit));
  Click(DialogControl::BrowseAppButton);  // cancelled
  EXPECT_EQ(win32::WindowText(Control(DialogControl::AppPathEdit)), before);
  Click(DialogControl::BrowseEditorButton);
  EXPECT_EQ(win32::WindowText(Control(DialogControl::EditorPathEdit)), L"C:\\tools\\edit.exe");
  ASSERT_EQ(dialogs.runs.size(), 3u);
  EXPECT_EQ(dialogs.runs[0].first, OpenDialogId::EntryLists);
  EXPECT_EQ(dialogs.runs[1].first, OpenDialogId::Programs);
  EXPECT_EQ(dialogs.runs[2].first, OpenDialogId::Programs);
}

TEST(Win32FilterStringTest, PairsEndWithNulAndTheWholeWithOneMore) {
  const struct {
    const char* filter;
    std::wstring expected;
  } cases[] = {
      {"INIファイル(.ini)|*.ini|全てのファイル(.*)|*.*",
       std::wstring(L"INI\u30D5\u30A1\u30A4\u30EB(.ini)\0*.ini\0\u5168\u3066\u306E\u30D5\u30A1\u30A4\u30EB(.*)\0*.*\0\0", 37)},
      {"A|*.a;*.b", std::wstring(L"A\0*.a;*.b\0\0", 11)},
      {"A|*.a|dangling", std::wstring(L"A\0*.a\0\0", 7)},
      {"", std::wstring(L"\0", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(Win32FilterString(win32::WideFromUtf8(c.filter)), c.expected);
  }
  for (OpenDialogId id : {OpenDialogId::SettingsFiles, OpenDialogId::EntryLists, OpenDialogId::Programs}) {
    const std::wstring filter = Win32FilterString(win32::WideFromUtf8(OpenDialogFilterText(id)));
    EXPECT_EQ(filter.substr(filter.size() - 2), std::wstring(L"\0\0", 2));
  }
}

// The edge the dialog's texts pass: the core's bytes are in the active code
// page (932 under ja_JP.UTF-8, 1252 under en_US.UTF-8), captions are UTF-8.
TEST(Win32TextEdgeTest, ConvertsBetweenTheActiveCodePageAndUtf16) {
  const std::wstring memo = L"\u30E1\u30E2 \u00E9";  // メモ é
  EXPECT_EQ(win32::WideFromUtf8("メモ é"), memo);
  EXPECT_EQ(win32::Utf8FromWide(memo), "メモ é");
  const std::string active = win32::ActiveFromWide(memo);
  if (CodePage::Active().Name() == "CP932") {
    EXPECT_EQ(active, "\x83\x81\x83\x82 ?");  // CP932 has no é
    EXPECT_EQ(win32::WideFromActive(active), L"\u30E1\u30E2 ?");
  } else if (CodePage::Active().Name() == "CP1252") {
    EXPECT_EQ(active, "?? \xE9");
    EXPECT_EQ(win32::WideFromActive(active), L"?? \u00E9");
  } else {
    ADD_FAILURE() << "runs under code page 932 or 1252, not " << CodePage::Active().Name();
  }
  // A byte that starts no character of the page shows as U+FFFD.
  EXPECT_EQ(win32::WideFromActive("a\x81"), CodePage::Active().Name() == "CP932" ? L"a\uFFFD" : L"a\u0081");
}

}  // namespace
}  // namespace dartlaunch
