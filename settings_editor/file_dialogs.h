// The settings editor's three file-open dialogs, behind an interface so that
// the logic runs without a window system.
#pragma once

#include <optional>
#include <string>

namespace dartlaunch {

// The dialog objects, by what they open. Programs is one dialog shared by the
// app, shift app and editor browse buttons, so it remembers one last file.
enum class OpenDialogId { SettingsFiles, EntryLists, Programs };

// The file types `dialog` offers, in UTF-8, as "name|pattern|name|pattern"
// (patterns of one type separated by ';'); every front-end turns this into
// its toolkit's filter form.
inline const char* OpenDialogFilterText(OpenDialogId dialog) {
  switch (dialog) {
    case OpenDialogId::SettingsFiles: return "INIファイル(.ini)|*.ini|全てのファイル(.*)|*.*";
    case OpenDialogId::EntryLists: return "DATファイル(.dat)|*.dat|全てのファイル(.*)|*.*";
    case OpenDialogId::Programs: return "実行ファイル(.exe)|*.exe|全てのファイル(.*)|*.*";
  }
  return "";
}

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
