/*
 * Adjusts a window's font, palette and position, starting from the values it has. PlaceFrame uses
 * the frame size at the time of the call, so changes that affect the size belong before it.
 */
#include "gui/window_style.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <vector>

#include "common/window_placement.h"

namespace dartlaunch::gui {

void ApplyWindowFont(QWidget& window) {
  QFont font = window.font();
  // Tried in order; the first two are the Japanese and English names of one font.
  font.setFamilies(QStringList{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                               QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                               QStringLiteral("VL PGothic"), QStringLiteral("Sans Serif")});
  font.setPixelSize(12);
  window.setFont(font);
}

void ApplyButtonFaceColour(QWidget& window) {
  QPalette palette = window.palette();
  // Only the Window role changes, so the rest of the palette stays as it was.
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
}

void PlaceFrame(QWidget& window, int left, int top) {
  std::vector<ScreenRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    // The whole screen, not the area free of panels, so a frame behind a panel still counts as on
    // screen.
    const QRect area = screen->geometry();
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  // Before the first show this may not yet include the window manager's decorations.
  const QRect frame = window.frameGeometry();
  const ScreenPoint placed = PlaceOnScreens({left, top, frame.width(), frame.height()}, screens);
  // QWidget::move places the frame's top-left corner.
  window.move(placed.left, placed.top);
}

}  // namespace dartlaunch::gui
