/*
 * Renders a window into its backing store ahead of time on X11 and flushes that picture when the
 * server reports the window mapped. Draw() leaves the picture's native size in drawnSize_, which
 * tells the event filter that a drawing is waiting. A size change or the map event clears it, so
 * each drawing is flushed at most once.
 */
#include "gui/drawn_ahead.h"

#include <xcb/xcb.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <cmath>

namespace dartlaunch::gui {

DrawnAhead::DrawnAhead(QWidget& window) : window_(window) {
  x11_ = QGuiApplication::platformName() == QLatin1String("xcb");
  // The filter takes itself out of the application when destroyed.
  if (x11_) QCoreApplication::instance()->installNativeEventFilter(this);
}

DrawnAhead::~DrawnAhead() = default;

QSize DrawnAhead::NativeSize() const {
  const qreal ratio = window_.devicePixelRatioF();
  // X events give sizes in device pixels, so the logical size is scaled and rounded: 301 at ratio
  // 1.25 is 376.25, giving 376.
  return {static_cast<int>(std::lround(window_.width() * ratio)),
          static_cast<int>(std::lround(window_.height() * ratio))};
}

void DrawnAhead::Draw() {
  drawnSize_ = QSize();
  if (!x11_) return;
  // Called for its side effect: it creates the native window if there is none yet, whose id the
  // filter compares.
  window_.winId();
  QBackingStore* store = window_.backingStore();
  if (store == nullptr) return;
  const QRect area(QPoint(0, 0), window_.size());
  store->resize(area.size());
  store->beginPaint(area);
  QPaintDevice* device = store->paintDevice();
  if (device != nullptr) window_.render(device);
  store->endPaint();
  // Set only after a real paint; every earlier exit leaves the size empty and the filter idle.
  if (device != nullptr) drawnSize_ = NativeSize();
}

bool DrawnAhead::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (drawnSize_.isEmpty() || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const WId window = window_.internalWinId();
  // The masked top bit marks events sent by another client, so a window manager's synthetic
  // configure event is handled too.
  switch (event->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
      // A window manager may size the window as it maps it: the drawing
      // would be the wrong size.
      const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      if (configure->window == window && QSize(configure->width, configure->height) != drawnSize_) {
        drawnSize_ = QSize();
      }
      break;
    }
    case XCB_MAP_NOTIFY: {
      const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      if (map->window != window) break;
      QBackingStore* store = window_.backingStore();
      if (store != nullptr && NativeSize() == drawnSize_ && store->size() == window_.size()) {
        store->flush(QRegion(QRect(QPoint(0, 0), window_.size())));
      }
      // Cleared even without a flush, so a later map cannot show an outdated picture.
      drawnSize_ = QSize();
      break;
    }
    default:
      break;
  }
  // Qt handles every event as usual.
  return false;
}

}  // namespace dartlaunch::gui
