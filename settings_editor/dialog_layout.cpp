/*
 * Copies the designed rectangles and adjusts them in two passes, widths first and heights second.
 * Captions are handled in table order on the same array, so a later one sees what earlier ones
 * have moved. One index stands for the same control in the table, both inputs and the result.
 */
#include "settings_editor/dialog_layout.h"

#include <algorithm>

namespace dartlaunch {
namespace {

// The narrowest an edit field becomes when a caption pushes into it.
constexpr int kMinimumEditWidth = 24;

// Edges that merely touch do not overlap: a control ending at 36 shares no row with one starting
// at 36.
bool SameRow(const ControlRect& a, const ControlRect& b) {
  return a.top < b.top + b.height && b.top < a.top + a.height;
}

bool SameColumn(const ControlRect& a, const ControlRect& b) {
  return a.left < b.right() && b.left < a.right();
}

}  // namespace

std::array<ControlRect, kDialogLayout.size()> ArrangeControls(
    const std::array<int, kDialogLayout.size()>& captionWidths,
    const std::array<int, kDialogLayout.size()>& captionHeights) {
  std::array<ControlRect, kDialogLayout.size()> rects{};
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    const ControlLayout& layout = kDialogLayout[i];
    rects[i] = {layout.left, layout.top, layout.width, layout.height};
  }
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    const ControlKind kind = kDialogLayout[i].kind;
    if (kind != ControlKind::Label && kind != ControlKind::CheckBox) continue;
    ControlRect& caption = rects[i];
    const int needed = captionWidths[i];
    // A designed caption box that reaches into its neighbour ends where the
    // neighbour begins when its text fits that way.
    for (std::size_t j = 0; j < rects.size(); ++j) {
      const ControlRect& other = rects[j];
      // showDisplayNameBox is designed from 40 to 129 but its field starts at 128: a text of up to
      // 88 pixels trims the box to 88.
      if (j != i && SameRow(caption, other) && other.left > caption.left &&
          other.left < caption.right() && needed <= other.left - caption.left) {
        caption.width = other.left - caption.left;
      }
    }
    if (needed <= caption.width) continue;
    caption.width = needed;
    // If that text needs 100 pixels, the box ends at 140 and `clear` is 144; the field, with its
    // right edge at 249, becomes 105 wide.
    const int clear = caption.right() + kCaptionGap;
    for (std::size_t j = 0; j < rects.size(); ++j) {
      ControlRect& other = rects[j];
      if (j == i || !SameRow(caption, other) || other.left < caption.left || other.left >= clear) {
        continue;
      }
      if (kDialogLayout[j].kind == ControlKind::Edit) {
        const int right = other.right();
        other.left = clear;
        other.width = std::max(kMinimumEditWidth, right - clear);
      } else {
        other.left = clear;
      }
    }
  }
  // Taller text: after the widths, so that rows are told apart by the design.
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    const ControlKind kind = kDialogLayout[i].kind;
    ControlRect& caption = rects[i];
    if ((kind != ControlKind::Label && kind != ControlKind::CheckBox) ||
        captionHeights[i] <= caption.height) {
      continue;
    }
    // Taken before the caption grows, so that "below" means below in the design; controls on the
    // caption's own row do not push it up.
    const int designedBottom = caption.top + caption.height;
    caption.height = captionHeights[i];
    for (std::size_t j = 0; j < rects.size(); ++j) {
      const ControlRect& other = rects[j];
      if (j == i || other.top < designedBottom || !SameColumn(caption, other)) continue;
      // appPathLabel at 104 needing 18 pixels would end at 122, past its field at 120, so it moves
      // up to 102. The limit of 0 keeps it inside the dialog.
      if (caption.top + caption.height > other.top) caption.top = std::max(0, other.top - caption.height);
    }
  }
  return rects;
}

}  // namespace dartlaunch
