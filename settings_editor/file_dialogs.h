// The settings editor's three file-open dialogs, behind an interface so that
// the logic runs without a window system.
#pragma once

#include <optional>
#include <string>

namespace dartlaunch {

// OpenDialog1: settings files (Button1); OpenDialog2: entry list files
// (Button2); OpenDialog3: programs, one dialog shared by Button3 to Button5.
enum class OpenDialogId { OpenDialog1, OpenDialog2, OpenDialog3 };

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
