// A top-level window drawn while it is hidden and put on screen the moment the
// X server maps it.
//
// Qt draws a window only at its first expose event, which it handles after a
// handful of round trips to the X server that follow the map (the activation,
// the input devices under the pointer, the window's position, the frame's
// size): 1-1.5 ms during which the mapped window shows whatever was beneath
// it. A window drawn ahead, into its own back buffer, has that drawing put up
// as soon as the map is seen. Qt still draws the window at its expose event
// as always; only the first picture comes earlier.
//
// X11 only. Elsewhere Draw() does nothing: on Wayland no buffer may be given
// to a surface before the compositor has configured it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QSize>

class QWidget;

namespace dartlaunch::gui {

class DrawnAhead final : public QAbstractNativeEventFilter {
 public:
  // `window`, a top-level widget, must outlive this object, which watches the
  // application's X events from now on.
  explicit DrawnAhead(QWidget& window);
  ~DrawnAhead() override;
  DrawnAhead(const DrawnAhead&) = delete;
  DrawnAhead& operator=(const DrawnAhead&) = delete;

  // Draws the window as it is now into its back buffer, at its size (the
  // native window and the buffer are made first if need be). The drawing is
  // put on screen when the window is next mapped, unless by then the window
  // system has given the window another size or the window has another size.
  // One drawing serves one map.
  void Draw();

  // Whether a drawing waits for the next map.
  bool Pending() const { return !drawnSize_.isEmpty(); }

 private:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  // The window's size in the window system's pixels.
  QSize NativeSize() const;

  QWidget& window_;
  bool x11_ = false;
  // The native size the window was drawn at; empty when no drawing waits.
  QSize drawnSize_;
};

}  // namespace dartlaunch::gui
