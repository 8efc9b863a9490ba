// Starting a process on Windows. The command line is handed to the system as
// it stands: the system takes the program from its first token (a quoted
// path may hold blanks; an unquoted one is tried up to each blank in turn),
// searches it in the usual places, and the program splits its arguments
// itself. The wide API is used, converting from the active code page, so
// that a name the page can spell reaches the program unchanged.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/win32_support.h"

namespace dartlaunch::platform {

namespace {

// The environment block CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT:
// "NAME=value" entries, each ended by a NUL, the block by one more, sorted by
// name without regard to case as the system keeps its own.
std::vector<wchar_t> EnvironmentBlock(const std::vector<std::string>& entries) {
  std::vector<std::wstring> wide;
  wide.reserve(entries.size());
  for (const std::string& entry : entries) wide.push_back(win32::Widen(entry));
  const auto nameOf = [](const std::wstring& entry) {
    // A leading '=' belongs to the name ("=C:=C:\dir", a drive's directory).
    return entry.substr(0, entry.find(L'=', 1));
  };
  std::stable_sort(wide.begin(), wide.end(), [&](const std::wstring& a, const std::wstring& b) {
    const std::wstring nameA = nameOf(a);
    const std::wstring nameB = nameOf(b);
    return CompareStringOrdinal(nameA.data(), static_cast<int>(nameA.size()), nameB.data(),
                                static_cast<int>(nameB.size()), TRUE) == CSTR_LESS_THAN;
  });
  std::vector<wchar_t> block;
  for (const std::wstring& entry : wide) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(L'\0');
  }
  if (block.empty()) block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

}  // namespace

std::vector<std::string> CurrentEnvironment() {
  std::vector<std::string> entries;
  wchar_t* const block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    entries.push_back(win32::Narrow(entry));
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

StartResult RunCommand(std::string_view commandLine, const ProcessContext& context) {
  if (commandLine.find_first_not_of(" \t") == std::string_view::npos) {
    return StartResult{false, "empty command line"};
  }
  // CreateProcessW may write into the command line, so it gets a copy.
  const std::wstring wide = win32::Widen(commandLine);
  std::vector<wchar_t> writable(wide.begin(), wide.end());
  writable.push_back(L'\0');
  std::vector<wchar_t> environment;
  if (context.environment) environment = EnvironmentBlock(*context.environment);
  const std::wstring directory = win32::Widen(context.workingDirectory);

  // Standard size, every option off; no handle of ours is inherited; the
  // child gets the context's environment and current directory, or ours.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      context.environment ? environment.data() : nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
    return StartResult{false, win32::SystemMessage(GetLastError())};
  }
  // Neither waited for nor kept.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return StartResult{true, {}};
}

StartResult SystemProcessStarter::Start(const std::string& commandLine) { return RunCommand(commandLine, context_); }

}  // namespace dartlaunch::platform
