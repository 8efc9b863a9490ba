// The file-open dialogs of the settings editor, as the system's Open dialog
// (GetOpenFileNameW).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "settings_editor/file_dialogs.h"

namespace dartlaunch {

// A filter in "name|pattern|name|pattern" form (OpenDialogFilterText) as the
// Open dialog takes it: each part ends with a NUL and the whole with one more.
// A trailing name without a pattern is dropped. "A|*.a|B|*.*" gives
// L"A\0*.a\0B\0*.*\0\0".
std::wstring Win32FilterString(std::wstring_view filter);

// Runs the Open dialog over `owner` with the dialog's filters, opening on the
// given file; any name is accepted, existing or not. A last file the dialog
// refuses to open on (FNERR_INVALIDFILENAME) is dropped and the dialog opens
// without it; any other failure of the dialog is shown in a message box with
// its CommDlgExtendedError code and counts as cancelled.
class Win32FileDialogRunner : public FileDialogRunner {
 public:
  // `owner` is the window the dialogs are modal over; may be set later.
  explicit Win32FileDialogRunner(HWND owner = nullptr) : owner_(owner) {}
  void SetOwner(HWND owner) { owner_ = owner; }

  std::optional<std::string> Run(OpenDialogId dialog, const std::string& fileName) override;

 private:
  HWND owner_;
};

}  // namespace dartlaunch
