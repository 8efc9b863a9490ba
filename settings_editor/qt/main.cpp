// dartlaunchopt: the settings editor.
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>
#include <vector>

#include "gui/text_edge.h"
#include "gui/window_system.h"
#include "platform/paths.h"
#include "settings_editor/qt/qt_settings_dialog.h"
#include "settings_editor/qt/qt_file_dialogs.h"
#include "settings_editor/settings_store.h"

int main(int argc, char** argv) {
  dartlaunch::gui::PrepareWindowSystem("dartlaunchopt");
  QApplication app(argc, argv);
  dartlaunch::gui::WindowSystemReady();
  QApplication::setQuitOnLastWindowClosed(false);

  // QApplication has taken its own options out of argv; the rest are ours.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string executablePath;
  try {
    executablePath = dartlaunch::platform::ExecutablePath();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QApplication::applicationName(),
                          dartlaunch::gui::ToQString(error.what()));
    return 1;
  }

  dartlaunch::SettingsFileStore store;
  dartlaunch::QtFileDialogRunner dialogs;
  dartlaunch::QtSettingsDialog dialog(store, dialogs, executablePath, arguments);
  dialogs.SetParent(&dialog);
  QObject::connect(&dialog, &dartlaunch::QtSettingsDialog::programEnded, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  dialog.show();
  return app.exec();
}
