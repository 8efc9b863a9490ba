/*
 * Splits the wide command line into code-page words, which the caller then passes on to be checked
 * for an information request. A match is answered on standard output or, when writing there fails,
 * in a message box.
 */
#include "gui/win32/program_start_win32.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "common/program_info.h"
#include "gui/win32/text_edge_win32.h"

namespace dartlaunch::win32 {

std::vector<std::string> CommandLineWords() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  // A failed split leaves words null and the result empty, without even the program's name.
  for (int i = 0; words && i < count; ++i) result.push_back(ActiveFromWide(words[i]));
  if (words) LocalFree(words);
  return result;
}

bool AnswerInformationRequest(SettingsUser program, const std::vector<std::string>& words,
                              const wchar_t* caption) {
  // Borrows the characters of words and has no closing null, so the count goes with it.
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  const auto text = InformationRequested(program, static_cast<int>(argv.size()), argv.data());
  if (!text) return false;
  // A program without a console prints into the one it was started from, if any.
  AttachConsole(ATTACH_PARENT_PROCESS);
  // fputs can succeed by buffering alone; the flush shows whether the text got out.
  if (std::fputs(text->c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    MessageBoxW(nullptr, WideFromActive(*text).c_str(), caption, MB_OK);
  }
  return true;
}

}  // namespace dartlaunch::win32
