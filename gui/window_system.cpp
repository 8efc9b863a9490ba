#include "gui/window_system.h"

#include <sys/stat.h>

#include <xcb/xcb.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWindow>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dartlaunch::gui {
namespace {

std::string gProgramName = "dartlaunch";
QtMessageHandler gQtHandler = nullptr;

struct HeldMessage {
  QtMsgType type;
  QString category;
  QString text;
};
std::vector<HeldMessage>& Held() {
  static std::vector<HeldMessage> held;
  return held;
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

std::string Value(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

// True when WAYLAND_DISPLAY names a socket in the runtime folder, but no
// runtime folder is set.
bool WaylandNeedsRuntimeDir() {
  return Set("WAYLAND_DISPLAY") && Value("WAYLAND_DISPLAY").front() != '/' && !Set("XDG_RUNTIME_DIR");
}

// What could not be opened, in the user's terms: the display that the
// chosen platform was to connect to, as the variable that names it says.
std::string NoDisplayReason() {
  // A platform may carry options ("xcb:option") or fall back to others
  // ("wayland;xcb"); the first one is what the user chose.
  const std::string chosen = Value("QT_QPA_PLATFORM");
  const std::string platform = chosen.substr(0, chosen.find_first_of(":;"));
  if (platform == "xcb" && Set("DISPLAY")) {
    return "cannot open the X display " + Value("DISPLAY") + " (DISPLAY)";
  }
  if (platform.rfind("wayland", 0) == 0 && Set("WAYLAND_DISPLAY")) {
    const std::string display = Value("WAYLAND_DISPLAY");
    if (WaylandNeedsRuntimeDir()) {
      return "cannot open the Wayland display " + display + " (WAYLAND_DISPLAY): XDG_RUNTIME_DIR is not set";
    }
    return "cannot open the Wayland display " + display + " (WAYLAND_DISPLAY)";
  }
  if (!platform.empty() && platform != "xcb" && platform.rfind("wayland", 0) != 0) {
    return "cannot open the window system " + chosen + " (QT_QPA_PLATFORM)";
  }
  return "cannot open a display: set DISPLAY or WAYLAND_DISPLAY";
}

[[noreturn]] void NoDisplay() {
  std::fprintf(stderr, "%s: %s\n", gProgramName.c_str(), NoDisplayReason().c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

// Before the application exists, a fatal message can only be Qt failing to
// open its platform: report that in one line and end without the abort.
void HoldingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) NoDisplay();
  Held().push_back({type, QString::fromUtf8(context.category ? context.category : ""), text});
}

// True when a session bus can be reached without starting one: its address
// is set, or it listens at the usual place in the runtime directory.
bool SessionBusReachable() {
  if (Set("DBUS_SESSION_BUS_ADDRESS")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat info {};
  const std::string bus = std::string(runtime) + "/bus";
  return ::stat(bus.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

void PrepareWindowSystem(const char* programName) {
  gProgramName = programName;
  // Qt's accessibility bridge asks for the session bus as the application
  // starts. Without one, the bus library would try to start one through the
  // X server (running dbus-launch, looked for along PATH) while start-up
  // waits. An address no bus library can use makes that ask fail at once.
  // (Programs the launcher starts get the environment it was started with.)
  if (!SessionBusReachable()) qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  if (!Set("QT_QPA_PLATFORM")) {
    // Named explicitly, so that a display that cannot be opened is the one
    // reported.
    if (Set("DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (Set("WAYLAND_DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "wayland");
    } else {
      NoDisplay();
    }
  }
  // A Wayland display's relative name lies in the runtime folder; without
  // one, the Wayland library would only print a complaint of its own before
  // Qt gives up (unless another platform is there to fall back to).
  const std::string platform = Value("QT_QPA_PLATFORM");
  if (platform.rfind("wayland", 0) == 0 && platform.find(';') == std::string::npos && WaylandNeedsRuntimeDir()) {
    NoDisplay();
  }
  gQtHandler = qInstallMessageHandler(HoldingHandler);
}

void WindowSystemReady() {
  qInstallMessageHandler(gQtHandler);
  std::vector<HeldMessage> held = std::move(Held());
  Held().clear();
  for (const HeldMessage& message : held) {
    const QByteArray category = message.category.toUtf8();
    const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
    qt_message_output(message.type, context, message.text);
  }
}

bool IsNativeWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

FocusHolder KeyboardFocusHolder() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) return FocusHolder::kUnknown;
  const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
      xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
  if (!reply) return FocusHolder::kUnknown;
  // None and PointerRoot are no window of ours either.
  const xcb_window_t focus = reply->focus;
  for (const QWindow* window : QGuiApplication::allWindows()) {
    if (window->handle() != nullptr && window->winId() == focus) return FocusHolder::kThisProgram;
  }
  return FocusHolder::kAnotherWindow;
}

QPoint PlacementError(const QWindow& window) {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr || window.handle() == nullptr) return {};
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return {};
  const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
      xcb_translate_coordinates_reply(
          connection,
          xcb_translate_coordinates(connection, static_cast<xcb_window_t>(window.winId()), screen->root, 0, 0),
          nullptr),
      &std::free);
  if (!reply) return {};
  // X has device pixels; Qt's are those divided by the scale (the same for
  // every screen under QT_SCALE_FACTOR).
  const qreal ratio = window.devicePixelRatio();
  const QPoint actual(qRound(reply->dst_x / ratio), qRound(reply->dst_y / ratio));
  const QPoint error = actual - window.mapToGlobal(QPoint(0, 0));
  // A pixel either way is rounding at a fractional scale.
  return std::abs(error.x()) <= 1 && std::abs(error.y()) <= 1 ? QPoint() : error;
}

}  // namespace dartlaunch::gui
