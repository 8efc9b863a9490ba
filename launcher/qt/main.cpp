// dartlaunch: the launcher.
#include <fcntl.h>
#include <limits.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "common/user_files.h"
#include "gui/text_edge.h"
#include "gui/window_system.h"
#include "launcher/caption.h"
#include "launcher/qt/qt_launcher_window.h"
#include "launcher/qt/message_box_sink.h"
#include "launcher/qt/resident_launcher.h"
#include "launcher/resident/resident_socket_posix.h"
#include "launcher/resident/socket_path.h"
#include "launcher/system_services.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace {

// The first argument that keeps the launcher running between uses, serving
// dartlaunch-show (launcher/qt/resident_launcher.h).
constexpr char kResidentOption[] = "--resident";
// After kResidentOption: show nothing yet, only have the window ready (the
// launcher started at login).
constexpr char kPrepareOption[] = "--prepare";

// dartlaunch-show, when it starts the launcher (detached, in a session of its
// own), names in this variable a descriptor on which it waits to be told that
// the window is up, and returns then.
constexpr char kReadyVariable[] = "DARTLAUNCH_READY_FD";
int readyDescriptor = -1;

// Takes the descriptor out of the environment (programs started from the
// launcher see neither the variable nor the descriptor).
void TakeReadyDescriptor() {
  const char* value = std::getenv(kReadyVariable);
  if (value == nullptr) return;
  const int fd = std::atoi(value);
  ::unsetenv(kReadyVariable);
  if (fd > 2 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0) readyDescriptor = fd;
}

// Tells the waiting dartlaunch-show that the window is up, and lets go of
// its standard streams too, so that a script that reads its output is not
// held by the launcher staying on.
void TellReady() {
  if (readyDescriptor < 0) return;
  while (::write(readyDescriptor, "r", 1) < 0 && errno == EINTR) {
  }
  ::close(readyDescriptor);
  readyDescriptor = -1;
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0) return;
  for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  ::close(null);
}

// The one-shot launcher: one window, then the program ends.
int RunOnce(QApplication& app, const dartlaunch::ProgramFiles& programFiles,
            const std::vector<std::string>& arguments,
            const dartlaunch::platform::ProcessContext& startedPrograms) {
  dartlaunch::MessageBoxSink messages;
  // A start-up message instead of the window is what is up.
  messages.SetOnShown(TellReady);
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
  TellReady();
  // Closing the window, the only one, ends the event loop.
  return app.exec();
}

// Resident mode: shows the window for this start at once, then stays and
// serves the requests on the socket of this user and display. Where the
// socket cannot be had, or another launcher holds it and does not take this
// start's request, the window is shown as the one-shot launcher shows it.
int RunResident(QApplication& app, const dartlaunch::ProgramFiles& programFiles,
                std::vector<std::string> arguments,
                const dartlaunch::platform::ProcessContext& startedPrograms) {
  const bool prepareOnly = !arguments.empty() && arguments.front() == kPrepareOption;
  if (prepareOnly) arguments.erase(arguments.begin());
  char path[sizeof(sockaddr_un::sun_path)];
  if (dartlaunch_own_socket_path(path, sizeof path) != 0) {
    return prepareOnly ? 1 : RunOnce(app, programFiles, arguments, startedPrograms);
  }
  dartlaunch::ResidentRequest own;
  own.arguments = std::move(arguments);
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) != nullptr) own.workingDirectory = cwd;
  own.environment = startedPrograms.environment.value_or(std::vector<std::string>{});

  std::optional<dartlaunch::ResidentSocket> socket;
  try {
    socket.emplace(dartlaunch::ResidentSocket::Listen(path));
  } catch (const dartlaunch::AlreadyServedError& error) {
    // Another launcher serves this user and display (or is starting to, when
    // the hotkey was pressed twice at once): it gets this start's request.
    std::fprintf(stderr, "dartlaunch: %s\n", error.what());
    if (prepareOnly) return 0;
    if (dartlaunch::AskResident(path, own, 5000) == dartlaunch::ResidentAnswer::Accepted) return 0;
    return RunOnce(app, programFiles, own.arguments, startedPrograms);
  } catch (const std::exception& error) {
    if (prepareOnly) {
      std::fprintf(stderr, "dartlaunch: %s\n", error.what());
      return 1;
    }
    return RunOnce(app, programFiles, own.arguments, startedPrograms);
  }
  QApplication::setQuitOnLastWindowClosed(false);
  dartlaunch::ResidentLauncher resident(std::move(*socket), programFiles);
  QObject::connect(&resident, &dartlaunch::ResidentLauncher::quitRequested, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  resident.SetOnMessageShown(TellReady);
  if (prepareOnly) {
    resident.PrepareFor(own.arguments);
  } else {
    resident.Serve(own);
  }
  TellReady();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto text = dartlaunch::InformationRequested(dartlaunch::SettingsUser::Launcher, argc, argv)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  TakeReadyDescriptor();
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

  if (!arguments.empty() && arguments.front() == kResidentOption) {
    return RunResident(app, programFiles, {arguments.begin() + 1, arguments.end()}, startedPrograms);
  }
  return RunOnce(app, programFiles, arguments, startedPrograms);
}
