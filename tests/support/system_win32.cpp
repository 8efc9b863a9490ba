/*
 * Implements the helpers with the ANSI Windows calls and the C runtime's environment. Wine is
 * recognised by functions its own DLLs export, looked up at run time so that the program also
 * starts where they don't exist.
 */
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "tests/support/system.h"

namespace dartlaunch::test {

std::string MakeTemporaryDirectory() {
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    // The process id keeps parallel test programs apart, and each attempt shifts the number: from
    // a tick count of 999000, the second attempt gives 1006919 % 1000000 = 6919. Only a name
    // already taken leads to another attempt.
    const std::string path = std::string(base, length) + "dartlaunch-test-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string((GetTickCount() + attempt * 7919u) % 1000000u);
    if (CreateDirectoryA(path.c_str(), nullptr)) return path + "\\";
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a directory in " + std::string(base, length));
}

// _putenv_s changes the C library's copy and the process environment alike.
void SetEnv(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

// An empty value makes _putenv_s remove the variable.
void UnsetEnv(const std::string& name) { _putenv_s(name.c_str(), ""); }

std::string HostPath(const std::string& path) {
  using DosName = wchar_t* (*)(const char*);
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  const auto toDos = kernel == nullptr ? nullptr
                                       : reinterpret_cast<DosName>(reinterpret_cast<void (*)()>(
                                             GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (path.empty() || path[0] != '/' || toDos == nullptr) return path;
  wchar_t* dos = toDos(path.c_str());
  if (dos == nullptr) return path;
  const int size = WideCharToMultiByte(CP_ACP, 0, dos, -1, nullptr, 0, nullptr, nullptr);
  // With length -1 the size includes the terminating null: "Z:\x" gives 5, so the string gets 4
  // characters.
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_ACP, 0, dos, -1, out.data(), size, nullptr, nullptr);
  HeapFree(GetProcessHeap(), 0, dos);
  return out;
}

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace dartlaunch::test
