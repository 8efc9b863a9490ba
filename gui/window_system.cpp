#include "gui/window_system.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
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

[[noreturn]] void NoDisplay() {
  std::fprintf(stderr, "%s: cannot open a display: set DISPLAY or WAYLAND_DISPLAY\n",
               gProgramName.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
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
    if (Set("DISPLAY")) {
      qputenv("QT_QPA_PLATFORM", "xcb");
    } else if (!Set("WAYLAND_DISPLAY")) {
      NoDisplay();
    }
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

}  // namespace dartlaunch::gui
