// A program that records how it was started, for tests that start processes
// on Windows (argv_recorder.cpp is the POSIX one; the record's format is the
// same, recording.h reads both).
//
// It writes, into the file named by the environment variable
// DARTLAUNCH_RECORD, one fact per line as "key value":
//   pid, ppid        numbers
//   cmdline <text>   the command line exactly as the system passed it
//   exe <text>       the full path of the program that runs
//   arg <text>       every argument as the C runtime's rules split the line
//   cwd <text>       the working directory
//   handle <n>       every handle named in DARTLAUNCH_PROBE_HANDLES (decimal,
//                    comma-separated) that is open in this process
//   env <text>       every environment entry, NAME=value
//   end              last line
// Texts are UTF-8, whatever the code page, with every byte outside "!".."~"
// and every "%" written as %XX (hex). The file is written under a temporary
// name and renamed into place, so a reader sees all of it or none.
// Exit status 0 when the record was written, 1 otherwise.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/record_escape.h"

namespace {

std::string Utf8(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr, nullptr);
  return out;
}

std::string Utf8(const std::wstring& text) { return Utf8(text.data(), text.size()); }

std::string Escaped(const std::string& text) { return dartlaunch::test::EscapedForRecord(text); }

std::wstring Variable(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

DWORD ParentProcessId() {
  const DWORD self = GetCurrentProcessId();
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  }
  CloseHandle(snapshot);
  return parent;
}

std::string Record() {
  std::string out;
  auto line = [&out](const char* key, const std::string& value) {
    out += key;
    out += ' ';
    out += value;
    out += '\n';
  };
  // Probed before this program opens anything of its own.
  std::vector<unsigned long> open;
  const std::string probes = Utf8(Variable(L"DARTLAUNCH_PROBE_HANDLES"));
  for (std::size_t start = 0; start < probes.size();) {
    std::size_t comma = probes.find(',', start);
    if (comma == std::string::npos) comma = probes.size();
    const unsigned long value = std::strtoul(probes.substr(start, comma - start).c_str(), nullptr, 10);
    DWORD flags = 0;
    if (value != 0 && GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value)), &flags)) {
      open.push_back(value);
    }
    start = comma + 1;
  }

  line("pid", std::to_string(GetCurrentProcessId()));
  line("ppid", std::to_string(ParentProcessId()));
  const wchar_t* commandLine = GetCommandLineW();
  line("cmdline", Escaped(Utf8(commandLine, wcslen(commandLine))));
  std::wstring module(32768, L'\0');
  module.resize(GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
  line("exe", Escaped(Utf8(module)));
  int count = 0;
  if (wchar_t** arguments = CommandLineToArgvW(commandLine, &count)) {
    for (int i = 0; i < count; ++i) line("arg", Escaped(Utf8(arguments[i], wcslen(arguments[i]))));
    LocalFree(arguments);
  }
  std::wstring cwd(32768, L'\0');
  cwd.resize(GetCurrentDirectoryW(static_cast<DWORD>(cwd.size()), cwd.data()));
  line("cwd", Escaped(Utf8(cwd)));
  for (const unsigned long handle : open) line("handle", std::to_string(handle));
  if (wchar_t* environment = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = environment; *entry != L'\0'; entry += wcslen(entry) + 1) {
      line("env", Escaped(Utf8(entry, wcslen(entry))));
    }
    FreeEnvironmentStringsW(environment);
  }
  out += "end\n";
  return out;
}

bool WriteAtomically(const std::wstring& path, const std::string& content) {
  const std::wstring temporary = path + L".tmp." + std::to_wstring(GetCurrentProcessId());
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                  written == content.size();
  CloseHandle(file);
  if (!ok || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  const std::wstring path = Variable(L"DARTLAUNCH_RECORD");
  if (path.empty()) {
    std::fprintf(stderr, "argv_recorder: DARTLAUNCH_RECORD is not set\n");
    return 1;
  }
  if (!WriteAtomically(path, Record())) {
    std::fprintf(stderr, "argv_recorder: cannot write %s: error %lu\n", Utf8(path).c_str(), GetLastError());
    return 1;
  }
  return 0;
}
