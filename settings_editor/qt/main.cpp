// dartlaunchopt: the settings editor.
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "common/user_files.h"
#include "gui/text_edge.h"
#include "gui/window_system.h"
#include "platform/paths.h"
#include "settings_editor/qt/qt_settings_dialog.h"
#include "settings_editor/qt/qt_file_dialogs.h"
#include "settings_editor/settings_store.h"

// Answers information requests, then sets up the window system, finds the program's files and runs
// the dialog; a failure in finding them returns 1.
int main(int argc, char** argv) {
  // Handled before QApplication exists, so the text can be printed without a display.
  if (const auto text =
          dartlaunch::InformationRequested(dartlaunch::SettingsUser::SettingsEditor, argc, argv)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  // Runs before QApplication is constructed, and its counterpart WindowSystemReady straight after.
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

  // Declared outside the try block so that it is still in scope for the dialog; the value built
  // here is replaced by the located files.
  dartlaunch::ProgramFiles programFiles(executablePath);
  try {
    programFiles = dartlaunch::LocateProgramFiles(dartlaunch::SettingsUser::SettingsEditor, executablePath);
  } catch (const dartlaunch::UserFilesError& error) {
    // Reported on stderr as well as in a box, so that a start from a terminal leaves a trace.
    std::fprintf(stderr, "dartlaunchopt: %s\n", error.what());
    QMessageBox::critical(nullptr, QApplication::applicationName(), dartlaunch::gui::ToQString(error.what()));
    return 1;
  }

  dartlaunch::SettingsFileStore store;
  dartlaunch::QtFileDialogRunner dialogs;
  // Declared after `store` and `dialogs`, which it holds by reference, and so destroyed before
  // them.
  dartlaunch::QtSettingsDialog dialog(store, dialogs, programFiles, arguments);
  dialogs.SetParent(&dialog);
  // Queued, so that quit takes effect only after the dialog's closeEvent has returned.
  QObject::connect(&dialog, &dartlaunch::QtSettingsDialog::programEnded, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  dialog.show();
  return app.exec();
}
