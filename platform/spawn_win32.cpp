// Starting a process on Windows. The command line is handed to the system as
// it stands: the system takes the program from its first token (a quoted
// path may hold blanks; an unquoted one is tried up to each blank in turn),
// searches it in the usual places, and the program splits its arguments
// itself. The wide API is used, converting from the active code page, so
// that a name the page can spell reaches the program unchanged.
#include <windows.h>

#include <vector>

#include "platform/process.h"
#include "platform/win32_support.h"

namespace dartlaunch::platform {

StartResult RunCommand(std::string_view commandLine) {
  if (commandLine.find_first_not_of(" \t") == std::string_view::npos) {
    return StartResult{false, "empty command line"};
  }
  // CreateProcessW may write into the command line, so it gets a copy.
  const std::wstring wide = win32::Widen(commandLine);
  std::vector<wchar_t> writable(wide.begin(), wide.end());
  writable.push_back(L'\0');

  // Standard size, every option off; no handle of ours is inherited; the
  // child gets our environment and current directory.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return StartResult{false, win32::SystemMessage(GetLastError())};
  }
  // Neither waited for nor kept.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return StartResult{true, {}};
}

StartResult SystemProcessStarter::Start(const std::string& commandLine) { return RunCommand(commandLine); }

}  // namespace dartlaunch::platform
