// Keeping a window of fixed size from staying maximized.
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace dartlaunch::gui {

// On native Wayland, Qt's own title bar has a maximize button whatever the
// window's flags and size limits say, and the compositor then insists on the
// size it gives: a window that keeps its fixed size there is cut off with a
// protocol error (and the program with it). While a window asks to be
// maximized, this lets it take the size it is given and asks at once to be
// restored; its size limits come back with its own size. Elsewhere it does
// nothing (an X window manager offers no maximizing to a window of fixed
// size). Owned by the window; create it once the window has its size limits.
class MaximizeRefusal : public QObject {
 public:
  explicit MaximizeRefusal(QWidget& window);

  // True from the request to maximize until the window is back at its own
  // size: its size is the compositor's meanwhile, not the window's to set.
  bool Active() const { return active_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnStatesRequested(Qt::WindowStates states);

  QWidget& window_;
  bool connected_ = false;
  bool active_ = false;
  bool restoreAsked_ = false;
  QSize minimum_;
  QSize maximum_;
};

}  // namespace dartlaunch::gui
