// A stand-in for the settings editor's file dialogs, shared by its tests.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings_editor/file_dialogs.h"

namespace dartlaunch::test {

// Answers each file dialog with the next prepared choice (nullopt: cancel)
// and records which dialog ran on which file. A dialog with no answer left
// is cancelled and counted in `unanswered`.
class ScriptedDialogs : public FileDialogRunner {
 public:
  std::optional<std::string> Run(OpenDialogId dialog, const std::string& fileName) override {
    runs.emplace_back(dialog, fileName);
    if (answers.empty()) {
      ++unanswered;
      return std::nullopt;
    }
    std::optional<std::string> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  std::vector<std::optional<std::string>> answers;
  std::vector<std::pair<OpenDialogId, std::string>> runs;
  int unanswered = 0;
};

}  // namespace dartlaunch::test
