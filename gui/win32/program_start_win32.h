// What both Windows programs do first: read their command line and answer
// --help and --version without opening a window.
#pragma once

#include <string>
#include <vector>

#include "common/settings_path.h"

namespace dartlaunch::win32 {

// The words of the process's command line (CommandLineToArgvW) in the active
// code page, the program's name first.
std::vector<std::string> CommandLineWords();

// When `words` ask for --help or --version (InformationRequested), prints the
// text into the console the program was started from, or shows it in a
// message box captioned `caption` when there is none, and returns true.
bool AnswerInformationRequest(SettingsUser program, const std::vector<std::string>& words,
                              const wchar_t* caption);

}  // namespace dartlaunch::win32
