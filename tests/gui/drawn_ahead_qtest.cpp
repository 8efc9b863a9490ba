// A window drawn ahead, on a real X server: what is on screen the moment the
// server maps the window, before Qt has drawn anything. A filter installed
// before the one under test sees each map after it, and reads a pixel of the
// window back from the server there and then (the requests are handled in
// order, so any drawing put up before is in it).
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <optional>

#include "gui/drawn_ahead.h"

namespace dartlaunch::gui {
namespace {

// A colour nothing else on the display has (the empty root shows a pattern
// of black and white), as 0xRRGGBB.
constexpr QRgb kWindowColour = 0xc83264;

// Reads the window's middle pixel back from the server: as the window is
// mapped, and when asked.
class MapProbe : public QAbstractNativeEventFilter {
 public:
  explicit MapProbe(QWidget& window) : window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }

  // The pixel read at the last map, as 0xRRGGBB; none before a map.
  std::optional<QRgb> atMap;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) return false;
    const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
    if (map->window == window_.internalWinId()) atMap = PixelNow();
    return false;
  }

  // The window's middle pixel as the server has it now, as 0xRRGGBB.
  QRgb PixelNow() const {
    xcb_connection_t* connection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const xcb_get_image_cookie_t cookie = xcb_get_image(
        connection, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(window_.internalWinId()),
        static_cast<int16_t>(window_.width() / 2), static_cast<int16_t>(window_.height() / 2), 1, 1, ~0u);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection, cookie, nullptr), &std::free);
    if (!reply || xcb_get_image_data_length(reply.get()) < 4) return 0xffffffffu;  // never the colour
    const uint8_t* bytes = xcb_get_image_data(reply.get());
    // A 24-bit TrueColor pixel: blue, green, red, pad.
    return qRgb(bytes[2], bytes[1], bytes[0]) & 0xffffff;
  }

 private:
  QWidget& window_;
};

// A plain window of one colour.
std::unique_ptr<QWidget> MakeWindow() {
  auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, QColor(kWindowColour));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  // Odd, so that at a fractional scale its size in pixels is rounded.
  window->setFixedSize(161, 41);
  window->move(100, 100);
  return window;
}

void WaitForMap(MapProbe& probe) { QTRY_VERIFY_WITH_TIMEOUT(probe.atMap.has_value(), 5000); }

}  // namespace

class DrawnAheadTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }

  void onScreenAtTheMapOnlyWhenDrawnAtTheSizeShown_data() {
    QTest::addColumn<bool>("draw");
    QTest::addColumn<QSize>("sizeAfterDrawing");
    QTest::addColumn<bool>("colourAtMap");
    QTest::newRow("drawn") << true << QSize() << true;
    QTest::newRow("not drawn") << false << QSize() << false;
    QTest::newRow("resized after drawing") << true << QSize(220, 40) << false;
  }
  void onScreenAtTheMapOnlyWhenDrawnAtTheSizeShown() {
    QFETCH(bool, draw);
    QFETCH(QSize, sizeAfterDrawing);
    QFETCH(bool, colourAtMap);
    std::unique_ptr<QWidget> window = MakeWindow();
    window->winId();
    MapProbe probe(*window);
    DrawnAhead ahead(*window);
    if (draw) ahead.Draw();
    QCOMPARE(ahead.Pending(), draw);
    if (sizeAfterDrawing.isValid()) window->setFixedSize(sizeAfterDrawing);
    window->show();
    WaitForMap(probe);
    QCOMPARE(*probe.atMap == kWindowColour, colourAtMap);
    QVERIFY(!ahead.Pending());
    // Qt draws the window itself all the same.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE(probe.PixelNow(), kWindowColour);
  }

  void oneDrawingServesOneMap() {
    std::unique_ptr<QWidget> window = MakeWindow();
    window->winId();
    MapProbe probe(*window);
    DrawnAhead ahead(*window);
    ahead.Draw();
    window->show();
    WaitForMap(probe);
    QCOMPARE(*probe.atMap, kWindowColour);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Shown again without a new drawing, the window's buffer holds what Qt
    // drew while it was up, which need not be what it shows next.
    window->hide();
    QTRY_VERIFY(!window->isVisible());
    probe.atMap.reset();
    window->show();
    WaitForMap(probe);
    QVERIFY(*probe.atMap != kWindowColour);
  }
};

}  // namespace dartlaunch::gui

QTEST_MAIN(dartlaunch::gui::DrawnAheadTest)
#include "drawn_ahead_qtest.moc"
