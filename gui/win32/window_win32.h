// Small pieces every Win32 window of the programs needs.
#pragma once

#include <windows.h>

#include <string>

namespace dartlaunch::win32 {

// Throws std::system_error with GetLastError()'s code and `what` (the call
// that failed).
[[noreturn]] void ThrowLastError(const char* what);

// Registers the window class `name` of this program with `procedure`, the
// arrow cursor and the system colour `background` (COLOR_*) behind it; once:
// later calls for a registered name do nothing. Throws std::system_error
// when the system refuses.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, int background);

// `pixels` designed at 96 dpi, at `dpi`.
int ScaleForDpi(int pixels, UINT dpi);

// The text of a window or control.
std::wstring WindowText(HWND window);

// The system's message font at `dpi`, for the caller to delete; nullptr when
// it cannot be made (DEFAULT_GUI_FONT then serves).
HFONT CreateMessageFont(UINT dpi);

}  // namespace dartlaunch::win32
