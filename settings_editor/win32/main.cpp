// dartlaunchopt.exe: the settings editor as a native Windows program.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "common/user_files.h"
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

// The command line's words in the active code page, the program's name first.
std::vector<std::string> CommandLineWords() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  for (int i = 0; words && i < count; ++i) result.push_back(dartlaunch::win32::ActiveFromWide(words[i]));
  if (words) LocalFree(words);
  return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
  const std::vector<std::string> words = CommandLineWords();
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  if (const auto text = dartlaunch::InformationRequested(dartlaunch::SettingsUser::SettingsEditor,
                                                         static_cast<int>(argv.size()), argv.data())) {
    // A program without a console prints into the one it was started from, if any.
    AttachConsole(ATTACH_PARENT_PROCESS);
    if (std::fputs(text->c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      MessageBoxW(nullptr, dartlaunch::win32::WideFromActive(*text).c_str(), kProgramName, MB_OK);
    }
    return 0;
  }
  const std::vector<std::string> arguments(words.begin() + (words.empty() ? 0 : 1), words.end());

  try {
    const std::string executablePath = dartlaunch::platform::ExecutablePath();
    const dartlaunch::ProgramFiles programFiles =
        dartlaunch::LocateProgramFiles(dartlaunch::SettingsUser::SettingsEditor, executablePath);
    dartlaunch::SettingsFileStore store;
    dartlaunch::Win32FileDialogRunner dialogs;
    dartlaunch::Win32SettingsDialog dialog(store, dialogs, programFiles, arguments);
    dialogs.SetOwner(dialog.Window());
    dialog.OnEnded([] { PostQuitMessage(0); });
    if (dialog.Ended()) return 0;
    ShowWindow(dialog.Window(), show);
    MSG message;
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
