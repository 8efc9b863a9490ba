// The settings editor's three file-open dialogs, behind an interface so that
// the logic runs without a window system.
#pragma once

#include <optional>
#include <string>

namespace dartlaunch {

// The dialog objects, by what they open. Programs is one dialog shared by the
// app, shift app and editor browse buttons, so it remembers one last file.
enum class OpenDialogId { SettingsFiles, EntryLists, Programs };

class FileDialogRunner {
 public:
  virtual ~FileDialogRunner() = default;
  // Runs `dialog` modally, opening on `fileName` (the file last chosen through
  // this dialog; empty the first time). Returns the chosen path, which need not
  // exist, or std::nullopt when the user cancelled. Path bytes are in the
  // active code page.
  virtual std::optional<std::string> Run(OpenDialogId dialog, const std::string& fileName) = 0;
};

}  // namespace dartlaunch
