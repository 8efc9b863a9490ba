#include "gui/maximize_refusal.h"

#include <QEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "gui/window_system.h"

namespace dartlaunch::gui {

MaximizeRefusal::MaximizeRefusal(QWidget& window) : QObject(&window), window_(window) {
  if (IsNativeWayland()) window_.installEventFilter(this);
}

bool MaximizeRefusal::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_) return false;
  switch (event->type()) {
    case QEvent::Show:
      // The native window exists by now. Its title bar asks for the state
      // directly; the request goes out to the compositor before the widget
      // hears of it.
      if (!connected_ && window_.windowHandle() != nullptr) {
        connected_ = true;
        connect(window_.windowHandle(), &QWindow::windowStateChanged, this,
                [this](Qt::WindowState state) { OnStatesRequested(state); });
      }
      break;
    case QEvent::WindowStateChange:
      // The compositor has the window maximized (at the screen's size, which
      // it may take now): ask to be restored, once the event is through.
      if (active_ && !restoreAsked_ && window_.windowState().testFlag(Qt::WindowMaximized)) {
        restoreAsked_ = true;
        QTimer::singleShot(0, this, [this] {
          window_.setWindowState(window_.windowState() & ~Qt::WindowMaximized);
        });
      }
      break;
    case QEvent::Resize:
      // Restored: the compositor gave the window its own size back, and the
      // limits may return without a resize of the window's own.
      if (active_ && restoreAsked_ && !window_.windowState().testFlag(Qt::WindowMaximized) &&
          static_cast<QResizeEvent*>(event)->size() == minimum_) {
        active_ = false;
        restoreAsked_ = false;
        window_.setMinimumSize(minimum_);
        window_.setMaximumSize(maximum_);
      }
      break;
    default:
      break;
  }
  return false;
}

void MaximizeRefusal::OnStatesRequested(Qt::WindowStates states) {
  if (active_ || !states.testFlag(Qt::WindowMaximized)) return;
  active_ = true;
  minimum_ = window_.minimumSize();
  maximum_ = window_.maximumSize();
  window_.setMinimumSize(0, 0);
  window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace dartlaunch::gui
