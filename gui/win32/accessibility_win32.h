// What assistive technology (MSAA, and UI Automation through it) is told about
// a window beyond what the standard controls report by themselves, through
// the system's accessibility property services (IAccPropServices) on the
// window's client object. The standard controls name themselves: a button or
// a check box by its caption, an edit control by the static label right
// before it in the stacking order, a window by its caption.
//
// Each call returns false when the services refuse: Wine's oleacc implements
// none of them (E_NOTIMPL), so under Wine a "..." button is announced by its
// caption and windows by their standard roles.
#pragma once

#include <windows.h>

#include <string>

namespace dartlaunch::win32 {

// The name a screen reader uses for `window` in place of its caption.
bool SetAccessibleName(HWND window, const std::wstring& name);

// A description read after the name (e.g. which field an error is about).
bool SetAccessibleDescription(HWND window, const std::wstring& description);

// The role (ROLE_SYSTEM_DIALOG, ...) reported for the window's client area.
bool SetAccessibleRole(HWND window, long role);

// Forgets what was set for `window`; for WM_NCDESTROY.
void ClearAccessibleProperties(HWND window);

}  // namespace dartlaunch::win32
