// Look and placement shared by both programs' windows.
#pragma once

class QWidget;

namespace dartlaunch::gui {

// "ＭＳ Ｐゴシック" at 12 pixels, falling back to an installed Japanese font.
void ApplyWindowFont(QWidget& window);

// Gives `window` the button-face background of a dialog.
void ApplyButtonFaceColour(QWidget& window);

// Moves the window's frame to (left, top), or onto the nearest screen when that
// would leave it wholly outside every screen. Call before showing the window.
void PlaceFrame(QWidget& window, int left, int top);

}  // namespace dartlaunch::gui
