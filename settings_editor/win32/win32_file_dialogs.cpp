#include "settings_editor/win32/win32_file_dialogs.h"

#include <commdlg.h>
#include <cderr.h>

#include <algorithm>
#include <vector>

#include "gui/win32/text_edge_win32.h"

namespace dartlaunch {

std::wstring Win32FilterString(std::wstring_view filter) {
  std::vector<std::wstring_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = filter.find(L'|', start);
    parts.push_back(filter.substr(start, bar == std::wstring_view::npos ? bar : bar - start));
    if (bar == std::wstring_view::npos) break;
    start = bar + 1;
  }
  std::wstring result;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    result.append(parts[i]).push_back(L'\0');
    result.append(parts[i + 1]).push_back(L'\0');
  }
  result.push_back(L'\0');
  return result;
}

std::optional<std::string> Win32FileDialogRunner::Run(OpenDialogId dialog, const std::string& fileName) {
  const std::wstring filter = Win32FilterString(win32::WideFromUtf8(OpenDialogFilterText(dialog)));
  // Room for a long path; the dialog opens on the file last chosen.
  std::wstring file = win32::WideFromActive(fileName);
  file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
  OPENFILENAMEW open{};
  open.lStructSize = sizeof open;
  open.hwndOwner = owner_;
  open.lpstrFilter = filter.c_str();
  open.nFilterIndex = 1;
  open.lpstrFile = file.data();
  open.nMaxFile = static_cast<DWORD>(file.size());
  // A name that does not exist yet may be given (a new settings file).
  open.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (GetOpenFileNameW(&open)) return win32::ActiveFromWide(file.c_str());
  const DWORD error = CommDlgExtendedError();
  if (error == FNERR_INVALIDFILENAME && file[0] != L'\0') {
    // The last file's name is one the dialog will not start with: open empty.
    file.assign(file.size(), L'\0');
    open.lpstrFile = file.data();
    if (GetOpenFileNameW(&open)) return win32::ActiveFromWide(file.c_str());
  } else if (error != 0) {
    const std::wstring message = L"The Open dialog failed (CommDlgExtendedError " +
                                 std::to_wstring(error) + L").";
    MessageBoxW(owner_, message.c_str(), L"dartlaunchopt", MB_OK | MB_ICONERROR);
  }
  return std::nullopt;
}

}  // namespace dartlaunch
