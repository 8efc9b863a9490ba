#include "gui/window_system.h"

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

}  // namespace

void PrepareWindowSystem(const char* programName) {
  gProgramName = programName;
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
