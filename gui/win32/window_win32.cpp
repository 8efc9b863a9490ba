/*
 * Independent helpers for window classes, text, scaling and fonts. Class registration reports a
 * refusal by exception, while the font helper returns null and leaves the fallback to its caller.
 */
#include "gui/win32/window_win32.h"

#include <algorithm>
#include <system_error>

namespace dartlaunch::win32 {

void ThrowLastError(const char* what) {
  // Call this right after the failure, before another system call overwrites the error code.
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, int background) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // Only the name is compared, so a later call with another procedure or background keeps the
  // first class.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing)) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The class takes a colour index plus one, so that index 0 is not read as a null brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background + 1));
  windowClass.lpszClassName = name;
  if (!RegisterClassExW(&windowClass)) ThrowLastError("RegisterClassExW");
}

// MulDiv rounds to nearest: 15 pixels at 120 dpi are 18.75, giving 19.
int ScaleForDpi(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One unit more for the terminator; the resize below drops it, along with any excess if the
  // reported length was too large.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return text;
}

HFONT CreateMessageFont(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) {
    return nullptr;
  }
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace dartlaunch::win32
