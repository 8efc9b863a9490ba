// The settings editor dialog's design, for every toolkit that draws it: each
// control by name with its kind, caption, place and tab position, and the
// dialog's own size and title. The front-ends build their controls from this
// one table, so a control's name, caption and geometry are stated only here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "settings_editor/settings_editor_view.h"

namespace dartlaunch {

enum class ControlKind { Label, Edit, Button, CheckBox };

enum class DialogControl {
  SettingsNameLabel,
  SettingsNameEdit,
  BrowseSettingsFileButton,
  EntryListLabel,
  EntryListEdit,
  BrowseEntryListButton,
  WidthLabel,
  WidthEdit,
  AppPathLabel,
  AppPathEdit,
  BrowseAppButton,
  ShiftAppPathLabel,
  ShiftAppPathEdit,
  BrowseShiftAppButton,
  EditorPathLabel,
  EditorPathEdit,
  BrowseEditorButton,
  ShowSettingsInTitleBox,
  ShowDisplayNameBox,
  DisplayNameEdit,
  ShowSelectionInTitleBox,
  DropDownListBox,
  DropDownLinesLabel,
  DropDownLinesEdit,
  OkButton,
  CancelButton,
};

struct ControlLayout {
  DialogControl control;
  ControlKind kind;
  // The object name front-ends and tests know the control by.
  const char* name;
  // UTF-8. A label's, button's or check box's caption; for an edit field, the
  // text it holds before the first load.
  const char* caption;
  // Client-area pixels at 96 dpi. A caption wider than its design in the font
  // in use may grow to the right; the rest stays as designed.
  int left;
  int top;
  int width;
  int height;
  // Position in the Tab order; -1 for a control that takes no focus.
  int tabIndex;
};

inline constexpr int kDialogClientWidth = 328;
inline constexpr int kDialogClientHeight = 446;
inline constexpr char kDialogTitle[] = "DartLaunchOpt";
inline constexpr char kDialogName[] = "settingsDialog";

// Creation (and stacking) order, which is also the order of DialogControl.
inline constexpr std::array<ControlLayout, 26> kDialogLayout = {{
    {DialogControl::SettingsNameLabel, ControlKind::Label, "settingsNameLabel", "INIファイル", 16, 16, 55, 12, -1},
    {DialogControl::SettingsNameEdit, ControlKind::Edit, "settingsNameEdit", "", 96, 16, 137, 20, 0},
    {DialogControl::BrowseSettingsFileButton, ControlKind::Button, "browseSettingsFileButton", "...", 232, 16, 20, 20, 1},
    {DialogControl::EntryListLabel, ControlKind::Label, "entryListLabel", "DATファイル", 16, 40, 64, 12, -1},
    {DialogControl::EntryListEdit, ControlKind::Edit, "entryListEdit", "", 96, 40, 137, 20, 2},
    {DialogControl::BrowseEntryListButton, ControlKind::Button, "browseEntryListButton", "...", 232, 40, 20, 20, 3},
    {DialogControl::WidthLabel, ControlKind::Label, "widthLabel", "横幅", 16, 64, 24, 12, -1},
    {DialogControl::WidthEdit, ControlKind::Edit, "widthEdit", "", 96, 64, 81, 20, 4},
    {DialogControl::AppPathLabel, ControlKind::Label, "appPathLabel", "開くアプリ（マクロも一緒に書く）", 16, 104, 157, 12, -1},
    {DialogControl::AppPathEdit, ControlKind::Edit, "appPathEdit", "\"%P\"", 48, 120, 241, 20, 5},
    {DialogControl::BrowseAppButton, ControlKind::Button, "browseAppButton", "...", 288, 120, 20, 20, 6},
    {DialogControl::ShiftAppPathLabel, ControlKind::Label, "shiftAppPathLabel", "Shift+Enter時のアプリ（マクロも一緒に書く）", 16, 152, 219, 12, -1},
    {DialogControl::ShiftAppPathEdit, ControlKind::Edit, "shiftAppPathEdit", "\"%P\"", 48, 168, 241, 20, 7},
    {DialogControl::BrowseShiftAppButton, ControlKind::Button, "browseShiftAppButton", "...", 288, 168, 20, 20, 8},
    {DialogControl::EditorPathLabel, ControlKind::Label, "editorPathLabel", "設定ファイルを開くエディタ", 16, 200, 134, 12, -1},
    {DialogControl::EditorPathEdit, ControlKind::Edit, "editorPathEdit", "", 48, 216, 241, 20, 9},
    {DialogControl::BrowseEditorButton, ControlKind::Button, "browseEditorButton", "...", 288, 216, 20, 20, 10},
    {DialogControl::ShowSettingsInTitleBox, ControlKind::CheckBox, "showSettingsInTitleBox", "INIファイルをタイトルバーに表示", 16, 256, 193, 17, 11},
    {DialogControl::ShowDisplayNameBox, ControlKind::CheckBox, "showDisplayNameBox", "名前で表示", 40, 280, 89, 17, 12},
    {DialogControl::DisplayNameEdit, ControlKind::Edit, "displayNameEdit", "", 128, 280, 121, 20, 13},
    {DialogControl::ShowSelectionInTitleBox, ControlKind::CheckBox, "showSelectionInTitleBox", "選択内容をタイトルバーに表示", 16, 312, 185, 17, 14},
    {DialogControl::DropDownListBox, ControlKind::CheckBox, "dropDownListBox", "コンボボックスをドロップダウンする", 16, 344, 201, 17, 17},
    {DialogControl::DropDownLinesLabel, ControlKind::Label, "dropDownLinesLabel", "ドロップダウンの行数", 48, 368, 106, 12, -1},
    {DialogControl::DropDownLinesEdit, ControlKind::Edit, "dropDownLinesEdit", "", 168, 368, 105, 20, 18},
    {DialogControl::OkButton, ControlKind::Button, "okButton", "OK", 48, 408, 75, 25, 15},
    {DialogControl::CancelButton, ControlKind::Button, "cancelButton", "キャンセル", 200, 408, 75, 25, 16},
}};

// LayoutOf indexes the table by the control's value.
constexpr bool RowsFollowControlOrder() {
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    if (static_cast<std::size_t>(kDialogLayout[i].control) != i) return false;
  }
  return true;
}
static_assert(RowsFollowControlOrder(), "kDialogLayout must list the controls in DialogControl order");

inline constexpr const ControlLayout& LayoutOf(DialogControl control) {
  return kDialogLayout[static_cast<std::size_t>(control)];
}

// The control that shows a field or a check box of the view.
inline constexpr DialogControl ControlOf(EditorField field) {
  switch (field) {
    case EditorField::SettingsName: return DialogControl::SettingsNameEdit;
    case EditorField::EntryListPath: return DialogControl::EntryListEdit;
    case EditorField::AppPath: return DialogControl::AppPathEdit;
    case EditorField::ShiftAppPath: return DialogControl::ShiftAppPathEdit;
    case EditorField::EditorPath: return DialogControl::EditorPathEdit;
    case EditorField::Width: return DialogControl::WidthEdit;
    case EditorField::DisplayName: return DialogControl::DisplayNameEdit;
    case EditorField::DropDownLines: return DialogControl::DropDownLinesEdit;
  }
  return DialogControl::SettingsNameEdit;
}

inline constexpr DialogControl ControlOf(EditorCheckBox box) {
  switch (box) {
    case EditorCheckBox::ShowSettingsInTitle: return DialogControl::ShowSettingsInTitleBox;
    case EditorCheckBox::ShowSelectionInTitle: return DialogControl::ShowSelectionInTitleBox;
    case EditorCheckBox::ShowDisplayName: return DialogControl::ShowDisplayNameBox;
    case EditorCheckBox::DropDownList: return DialogControl::DropDownListBox;
  }
  return DialogControl::ShowSettingsInTitleBox;
}

// The label that names a field: its text is what a screen reader calls the
// field, and the label comes right before the field in the stacking order
// (where Windows looks for the name of an edit control). std::nullopt for a
// control without one (the display name field's box is a check box, not its
// label).
inline constexpr std::optional<DialogControl> LabelOf(DialogControl control) {
  switch (control) {
    case DialogControl::SettingsNameEdit: return DialogControl::SettingsNameLabel;
    case DialogControl::EntryListEdit: return DialogControl::EntryListLabel;
    case DialogControl::WidthEdit: return DialogControl::WidthLabel;
    case DialogControl::AppPathEdit: return DialogControl::AppPathLabel;
    case DialogControl::ShiftAppPathEdit: return DialogControl::ShiftAppPathLabel;
    case DialogControl::EditorPathEdit: return DialogControl::EditorPathLabel;
    case DialogControl::DropDownLinesEdit: return DialogControl::DropDownLinesLabel;
    default: return std::nullopt;
  }
}

// UTF-8, like the captions. What assistive technology calls a control: a
// "..." button by what it chooses, the display name field by what it holds,
// a field with a label by the label's caption, anything else by its own
// caption. The visible captions stay as they are.
inline constexpr const char* AccessibleNameOf(DialogControl control) {
  switch (control) {
    case DialogControl::BrowseSettingsFileButton: return "INIファイルを選択";
    case DialogControl::BrowseEntryListButton: return "DATファイルを選択";
    case DialogControl::BrowseAppButton: return "開くアプリを選択";
    case DialogControl::BrowseShiftAppButton: return "Shift+Enter時のアプリを選択";
    case DialogControl::BrowseEditorButton: return "設定ファイルを開くエディタを選択";
    case DialogControl::DisplayNameEdit: return "タイトルバーに表示する名前";
    default: break;
  }
  if (const std::optional<DialogControl> label = LabelOf(control)) return LayoutOf(*label).caption;
  return LayoutOf(control).caption;
}

// A control's place in the dialog's client area, in pixels.
struct ControlRect {
  int left;
  int top;
  int width;
  int height;
  int right() const { return left + width; }
  bool operator==(const ControlRect& other) const {
    return left == other.left && top == other.top && width == other.width &&
           height == other.height;
  }
};

// The gap kept between a caption that had to grow and the control after it.
inline constexpr int kCaptionGap = 4;

// Where each control goes when the font in use needs `captionWidths[i]`
// pixels for the caption of control i (ignored for edit fields and buttons).
// A caption keeps its designed width, except that one reaching into the
// control after it ends where that control begins when its text still fits;
// one that needs more grows to the right, and a control on its row that it would reach gives way by as
// much (keeping kCaptionGap): an edit field by moving its left edge (its right
// edge, aligned with the others, stays as long as it keeps some width), any
// other control by moving whole.
// `captionHeights[i]`, when given, is the height the caption's text needs (0:
// as designed): a caption that needs more grows downwards, and moves up as far
// as it would otherwise reach into a control below it (a label written over
// its field). Everything else stays as designed.
std::array<ControlRect, kDialogLayout.size()> ArrangeControls(
    const std::array<int, kDialogLayout.size()>& captionWidths,
    const std::array<int, kDialogLayout.size()>& captionHeights = {});

}  // namespace dartlaunch
