// dartlaunchopt: the settings editor.
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <string>
#include <vector>

#include "gui/text_edge.h"
#include "platform/paths.h"
#include "settings_editor/form1.h"
#include "settings_editor/qt_file_dialogs.h"
#include "settings_editor/settings_store.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Closing a window, such as an error box, must not end the program; programEnded does that.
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
  dartlaunch::TForm1 form(store, dialogs, executablePath, arguments);
  // Set afterwards because the form's constructor already needs `dialogs`. Being declared last,
  // the form is also destroyed first, before the store and dialogs it refers to.
  dialogs.SetParent(&form);
  // Queued, so quit runs from the event loop after closeEvent has returned.
  QObject::connect(&form, &dartlaunch::TForm1::programEnded, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  form.show();
  return app.exec();
}
