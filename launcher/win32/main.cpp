// dartlaunch.exe: the launcher as a native Windows program.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "common/user_files.h"
#include "gui/win32/program_start_win32.h"
#include "gui/win32/text_edge_win32.h"
#include "launcher/caption.h"
#include "launcher/system_services.h"
#include "launcher/win32/message_box_sink_win32.h"
#include "launcher/win32/win32_launcher_window.h"
#include "platform/paths.h"
#include "platform/process.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  const std::vector<std::string> words = dartlaunch::win32::CommandLineWords();
  if (dartlaunch::win32::AnswerInformationRequest(dartlaunch::SettingsUser::Launcher, words,
                                                  L"dartlaunch")) {
    return 0;
  }
  // Drops the first word, the program's own name: {"dartlaunch.exe", "a"} becomes {"a"}. The check
  // for empty keeps begin() + 1 from passing end().
  const std::vector<std::string> arguments(words.begin() + (words.empty() ? 0 : 1), words.end());

  // Declared outside the try block so that the handler below can still show the error.
  dartlaunch::Win32MessageBoxSink messages;
  try {
    const std::string executablePath = dartlaunch::platform::ExecutablePath();
    const dartlaunch::ProgramFiles programFiles =
        dartlaunch::LocateProgramFiles(dartlaunch::SettingsUser::Launcher, executablePath);
    // These services are declared before the window and so are destroyed after it, which its
    // launcher relies on.
    dartlaunch::SystemSettingsAccess settings;
    dartlaunch::SystemLauncherFiles files;
    dartlaunch::platform::SystemProcessStarter processes;
    // Creating the window runs start-up; its messages come before the window.
    dartlaunch::Win32LauncherWindow window({settings, files, messages, processes}, programFiles,
                                           arguments);
    if (window.EndRequested()) return 0;  // nothing shown, nothing written
    messages.SetOwner(window.Window());
    // The window calls this on WM_NCDESTROY; the posted WM_QUIT then makes GetMessageW return 0
    // and ends the loop.
    window.OnEnded([] { PostQuitMessage(0); });
    window.Show(show);
    MSG message;
    // GetMessageW returns -1 on an error, so a plain truth test would keep looping.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return 0;
  } catch (const std::exception& error) {
    // Unwinding has already destroyed the window, so the box must not name it as owner.
    messages.SetOwner(nullptr);
    messages.Show(error.what());
    return 1;
  }
}
