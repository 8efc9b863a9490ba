// dartlaunchopt.exe: the settings editor as a native Windows program.
#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "common/user_files.h"
#include "gui/win32/program_start_win32.h"
#include "gui/win32/text_edge_win32.h"
#include "platform/paths.h"
#include "settings_editor/settings_store.h"
#include "settings_editor/win32/win32_file_dialogs.h"
#include "settings_editor/win32/win32_settings_dialog.h"

namespace {

constexpr wchar_t kProgramName[] = L"dartlaunchopt";

void ShowFailure(const std::string& message) {
  MessageBoxW(nullptr, dartlaunch::win32::WideFromActive(message).c_str(), kProgramName,
              MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  const std::vector<std::string> words = dartlaunch::win32::CommandLineWords();
  if (dartlaunch::win32::AnswerInformationRequest(dartlaunch::SettingsUser::SettingsEditor, words,
                                                  kProgramName)) {
    return 0;
  }
  // Drops the program name: two words "dartlaunchopt" and "a.ini" leave just "a.ini". An empty
  // list has no first word to skip, and begin() + 1 would be out of range.
  const std::vector<std::string> arguments(words.begin() + (words.empty() ? 0 : 1), words.end());

  try {
    const std::string executablePath = dartlaunch::platform::ExecutablePath();
    const dartlaunch::ProgramFiles programFiles =
        dartlaunch::LocateProgramFiles(dartlaunch::SettingsUser::SettingsEditor, executablePath);
    // The store and the dialog runner are declared before the dialog that refers to them, so they
    // are destroyed after it.
    dartlaunch::SettingsFileStore store;
    dartlaunch::Win32FileDialogRunner dialogs;
    dartlaunch::Win32SettingsDialog dialog(store, dialogs, programFiles, arguments);
    // The owner is set only now because the window comes from the dialog, which itself needed the
    // runner.
    dialogs.SetOwner(dialog.Window());
    dialog.OnEnded([] { PostQuitMessage(0); });
    if (dialog.Ended()) return 0;
    ShowWindow(dialog.Window(), show);
    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 on an error, so the test against 0 ends the loop on
    // both. Ended() is checked first so that an ended dialog's window is no longer passed to
    // IsDialogMessageW.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      // Tab and Shift+Tab move between the controls.
      if (!dialog.Ended() && IsDialogMessageW(dialog.Window(), &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return 0;
  } catch (const std::exception& error) {
    ShowFailure(error.what());
    return 1;
  }
}
