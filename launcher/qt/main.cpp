// dartlaunch: the launcher.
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
#include "launcher/caption.h"
#include "launcher/qt/qt_launcher_window.h"
#include "launcher/qt/message_box_sink.h"
#include "launcher/system_services.h"
#include "platform/paths.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  if (const auto text = dartlaunch::InformationRequested(dartlaunch::SettingsUser::Launcher, argc, argv)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  // Programs the launcher starts get the environment it was started with.
  const dartlaunch::platform::ProcessContext startedPrograms{{}, dartlaunch::platform::CurrentEnvironment()};
  dartlaunch::gui::PrepareWindowSystem("dartlaunch");
  QApplication app(argc, argv);
  dartlaunch::gui::WindowSystemReady();

  // QApplication has taken its own options out of argv; the rest are ours.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string executablePath;
  try {
    executablePath = dartlaunch::platform::ExecutablePath();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, dartlaunch::gui::ToQString(dartlaunch::kLauncherCaption),
                          dartlaunch::gui::ToQString(error.what()));
    return 1;
  }

  dartlaunch::MessageBoxSink messages;
  dartlaunch::ProgramFiles programFiles(executablePath);
  try {
    programFiles = dartlaunch::LocateProgramFiles(dartlaunch::SettingsUser::Launcher, executablePath);
  } catch (const dartlaunch::UserFilesError& error) {
    std::fprintf(stderr, "dartlaunch: %s\n", error.what());
    messages.Show(error.what());
    return 1;
  }

  dartlaunch::SystemSettingsAccess settings;
  dartlaunch::SystemLauncherFiles files;
  dartlaunch::platform::SystemProcessStarter processes(startedPrograms);
  // Creating the window runs start-up; its messages come before the window.
  dartlaunch::QtLauncherWindow window({settings, files, messages, processes}, programFiles, arguments);
  if (window.EndRequested()) return 0;  // nothing shown, nothing written

  messages.SetParent(&window);
  window.show();
  window.raise();
  window.activateWindow();
  // Closing the window, the only one, ends the event loop.
  return app.exec();
}
