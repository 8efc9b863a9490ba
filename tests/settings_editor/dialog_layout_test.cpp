// Where the settings dialog's controls go for the caption widths a font needs.
#include "settings_editor/dialog_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace dartlaunch {
namespace {

std::array<int, kDialogLayout.size()> DesignedWidths() {
  std::array<int, kDialogLayout.size()> widths{};
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) widths[i] = kDialogLayout[i].width;
  return widths;
}

ControlRect Designed(DialogControl control) {
  const ControlLayout& layout = LayoutOf(control);
  return {layout.left, layout.top, layout.width, layout.height};
}

ControlRect At(const std::array<ControlRect, kDialogLayout.size()>& rects, DialogControl control) {
  return rects[static_cast<std::size_t>(control)];
}

TEST(ArrangeControls, CaptionsThatFitLeaveTheDesign) {
  const auto rects = ArrangeControls(DesignedWidths());
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    const auto control = static_cast<DialogControl>(i);
    // The display name box is designed one pixel into its field.
    if (control == DialogControl::ShowDisplayNameBox) continue;
    EXPECT_EQ(At(rects, control), Designed(control)) << kDialogLayout[i].name;
  }
}

TEST(ArrangeControls, DesignedOverlapEndsAtTheNeighbourWhenTheTextFits) {
  auto widths = DesignedWidths();
  widths[static_cast<std::size_t>(DialogControl::ShowDisplayNameBox)] = 80;
  const auto rects = ArrangeControls(widths);
  // Box 40..129 over the field at 128: it ends at 128, the field stays.
  EXPECT_EQ(At(rects, DialogControl::ShowDisplayNameBox), (ControlRect{40, 280, 88, 17}));
  EXPECT_EQ(At(rects, DialogControl::DisplayNameEdit), Designed(DialogControl::DisplayNameEdit));
}

TEST(ArrangeControls, ACaptionThatGrowsPushesTheFieldsLeftEdgeOnly) {
  struct Case {
    const char* name;
    DialogControl caption;
    int needed;
    DialogControl field;
    ControlRect captionAfter;
    ControlRect fieldAfter;
  };
  const Case cases[] = {
      // Label 48..154 needs 130: ends at 178, the field (168..273) starts at 182.
      {"line count", DialogControl::DropDownLinesLabel, 130, DialogControl::DropDownLinesEdit,
       {48, 368, 130, 12}, {182, 368, 91, 20}},
      // Box 40..129 needs 100: ends at 140, the field (128..249) starts at 144.
      {"display name", DialogControl::ShowDisplayNameBox, 100, DialogControl::DisplayNameEdit,
       {40, 280, 100, 17}, {144, 280, 105, 20}},
      // Label 16..71 needs 90: ends at 106, the field (96..233) starts at 110.
      {"settings name", DialogControl::SettingsNameLabel, 90, DialogControl::SettingsNameEdit,
       {16, 16, 90, 12}, {110, 16, 123, 20}},
      // Growing into free space moves nothing: label 16..40 needs 60, field at 96.
      {"width", DialogControl::WidthLabel, 60, DialogControl::WidthEdit, {16, 64, 60, 12},
       {96, 64, 81, 20}},
  };
  for (const Case& c : cases) {
    auto widths = DesignedWidths();
    widths[static_cast<std::size_t>(c.caption)] = c.needed;
    const auto rects = ArrangeControls(widths);
    EXPECT_EQ(At(rects, c.caption), c.captionAfter) << c.name;
    EXPECT_EQ(At(rects, c.field), c.fieldAfter) << c.name;
    // The "..." button of the settings name row stays where it is.
    EXPECT_EQ(At(rects, DialogControl::BrowseSettingsFileButton),
              Designed(DialogControl::BrowseSettingsFileButton))
        << c.name;
  }
}

TEST(ArrangeControls, ATallerCaptionGrowsDownAndStaysClearOfItsFieldBelow) {
  struct Case {
    const char* name;
    DialogControl caption;
    int needed;
    ControlRect after;
  };
  const Case cases[] = {
      // Beside its field (16..36): room below, only the height changes.
      {"beside its field", DialogControl::WidthLabel, 18, {16, 64, 24, 18}},
      // Over its field at 120: 104 + 18 would reach 122, so it moves up by 2.
      {"over its field", DialogControl::AppPathLabel, 18, {16, 102, 157, 18}},
      // Over its field with room enough: 104 + 16 ends where the field begins.
      {"just fits over its field", DialogControl::AppPathLabel, 16, {16, 104, 157, 16}},
      // A check box over the label of the row below (368).
      {"check box", DialogControl::DropDownListBox, 26, {16, 342, 201, 26}},
      // Needing less than designed keeps the design.
      {"shorter text", DialogControl::EditorPathLabel, 9, {16, 200, 134, 12}},
  };
  for (const Case& c : cases) {
    std::array<int, kDialogLayout.size()> heights{};
    heights[static_cast<std::size_t>(c.caption)] = c.needed;
    const auto rects = ArrangeControls(DesignedWidths(), heights);
    EXPECT_EQ(At(rects, c.caption), c.after) << c.name;
    // Nothing else moves.
    for (const ControlLayout& layout : kDialogLayout) {
      if (layout.control != c.caption) {
        EXPECT_EQ(At(rects, layout.control), Designed(layout.control)) << c.name;
      }
    }
  }
}

TEST(AccessibleNameOf, NamesEveryControlByWhatItIsOrChooses) {
  struct Case {
    DialogControl control;
    const char* name;
  };
  const Case cases[] = {
      // Fields by their labels.
      {DialogControl::SettingsNameEdit, "INIファイル"},
      {DialogControl::EntryListEdit, "DATファイル"},
      {DialogControl::WidthEdit, "横幅"},
      {DialogControl::AppPathEdit, "開くアプリ（マクロも一緒に書く）"},
      {DialogControl::ShiftAppPathEdit, "Shift+Enter時のアプリ（マクロも一緒に書く）"},
      {DialogControl::EditorPathEdit, "設定ファイルを開くエディタ"},
      {DialogControl::DropDownLinesEdit, "ドロップダウンの行数"},
      // No label of its own: by what it holds.
      {DialogControl::DisplayNameEdit, "タイトルバーに表示する名前"},
      // The "..." buttons by what they choose.
      {DialogControl::BrowseSettingsFileButton, "INIファイルを選択"},
      {DialogControl::BrowseEntryListButton, "DATファイルを選択"},
      {DialogControl::BrowseAppButton, "開くアプリを選択"},
      {DialogControl::BrowseShiftAppButton, "Shift+Enter時のアプリを選択"},
      {DialogControl::BrowseEditorButton, "設定ファイルを開くエディタを選択"},
      // The rest by their captions.
      {DialogControl::ShowDisplayNameBox, "名前で表示"},
      {DialogControl::OkButton, "OK"},
      {DialogControl::CancelButton, "キャンセル"},
      {DialogControl::DropDownLinesLabel, "ドロップダウンの行数"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(AccessibleNameOf(c.control), c.name) << LayoutOf(c.control).name;
  }
}

TEST(AccessibleNameOf, EveryControlThatTakesTheFocusHasANameOfItsOwn) {
  std::set<std::string> names;
  for (const ControlLayout& layout : kDialogLayout) {
    const std::string name = AccessibleNameOf(layout.control);
    EXPECT_FALSE(name.empty()) << layout.name;
    EXPECT_NE(name, "...") << layout.name;
    if (layout.tabIndex >= 0) {
      EXPECT_TRUE(names.insert(name).second) << layout.name << " shares " << name;
    }
  }
}

TEST(LabelOf, EveryLabelNamesTheFieldRightAfterIt) {
  int labelled = 0;
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    const ControlLayout& layout = kDialogLayout[i];
    const std::optional<DialogControl> label = LabelOf(layout.control);
    if (!label) continue;
    ++labelled;
    EXPECT_EQ(layout.kind, ControlKind::Edit) << layout.name;
    EXPECT_EQ(LayoutOf(*label).kind, ControlKind::Label) << layout.name;
    ASSERT_GT(i, 0u);
    EXPECT_EQ(kDialogLayout[i - 1].control, *label) << layout.name;
  }
  // Every label of the dialog names a field.
  int labels = 0;
  for (const ControlLayout& layout : kDialogLayout) labels += layout.kind == ControlKind::Label ? 1 : 0;
  EXPECT_EQ(labelled, labels);
}

}  // namespace
}  // namespace dartlaunch
