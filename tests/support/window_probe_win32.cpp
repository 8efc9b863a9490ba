// A program for the end-to-end tests under Wine: lists the visible top-level
// windows of the Wine session it runs in, with what X cannot tell about them
// (their window class, the texts of their controls) and the X window that
// shows each, so that a test on the X desktop can find a window by its class
// and read a message box's text.
//
// It writes to standard output, one fact per line as "key value":
//   window <n>       a top-level window's handle (decimal); starts a block
//   x11 <n>          the X window that shows it (decimal; 0 when none)
//   pid <n>          the Windows process id of its owner
//   class <text>     its window class
//   title <text>     its caption
//   rect <left> <top> <width> <height>
//                    its outer rectangle on the screen as Windows keeps it
//                    (GetWindowRect: the frame that the program drew and
//                    stores, which the X window manager's frame may differ from)
//   child <class> <left> <top> <width> <height> <text>
//                    each child window, in the order EnumChildWindows gives
//                    them: its class, its place in the top-level window's
//                    client area (pixels) and its text
//   focus <class> <left> <top> <width> <height> <text>
//                    the window that has the keyboard focus in the window's
//                    thread (GetGUIThreadInfo), as a child line, when it is
//                    this window itself or one of its children; no line when
//                    the focus is elsewhere or on no window
//   accessible <role> <name>
//                    after a window's title and after each child: what a
//                    screen reader is told through MSAA (oleacc's object for
//                    the window's client area): its role (decimal ROLE_SYSTEM_*,
//                    -1 when none) and its name
//   end              last line
// Texts are UTF-8 with every byte outside "!".."~" and every "%" written as
// %XX (hex), as argv_recorder writes them. Exit status 0.
#include <windows.h>
#include <oleacc.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <string>

#include "tests/support/record_escape.h"

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                      nullptr);
  return out;
}

std::string Escaped(const std::wstring& text) { return dartlaunch::test::EscapedForRecord(Utf8(text)); }

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

// WM_GETTEXT, which reads the text of another process's controls too.
std::wstring TextOf(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 2000, &copied)) {
    return {};
  }
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

// "<class> <left> <top> <width> <height> <text>" of a window, its place in
// the client area of its top-level window.
std::string Described(HWND window) {
  RECT place{};
  GetWindowRect(window, &place);
  MapWindowPoints(nullptr, GetAncestor(window, GA_ROOT), reinterpret_cast<POINT*>(&place), 2);
  return Escaped(ClassOf(window)) + " " + std::to_string(place.left) + " " + std::to_string(place.top) + " " +
         std::to_string(place.right - place.left) + " " + std::to_string(place.bottom - place.top) + " " +
         Escaped(TextOf(window));
}

// IID_IAccessible (the import library's symbol of that name is a stub).
constexpr IID kIAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// The "accessible" line of `window`.
std::string AccessibleLine(HWND window) {
  long role = -1;
  std::wstring name;
  IAccessible* object = nullptr;
  if (SUCCEEDED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), kIAccessible,
                                           reinterpret_cast<void**>(&object)))) {
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    if (SUCCEEDED(object->get_accName(self, &text)) && text) {
      name.assign(text, SysStringLen(text));
      SysFreeString(text);
    }
    VARIANT reported;
    VariantInit(&reported);
    if (SUCCEEDED(object->get_accRole(self, &reported)) && reported.vt == VT_I4) role = reported.lVal;
    object->Release();
  }
  return "accessible " + std::to_string(role) + " " + Escaped(name) + "\n";
}

BOOL CALLBACK ListChild(HWND child, LPARAM out) {
  auto* text = reinterpret_cast<std::string*>(out);
  *text += "child " + Described(child) + "\n";
  *text += AccessibleLine(child);
  return TRUE;
}

BOOL CALLBACK ListWindow(HWND window, LPARAM out) {
  if (!IsWindowVisible(window)) return TRUE;
  auto* text = reinterpret_cast<std::string*>(out);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // Wine's X11 driver keeps the X window of a top-level window in this property.
  const auto x11 = reinterpret_cast<std::uintptr_t>(GetPropW(window, L"__wine_x11_whole_window"));
  *text += "window " + std::to_string(reinterpret_cast<std::uintptr_t>(window)) + "\n";
  *text += "x11 " + std::to_string(x11) + "\n";
  *text += "pid " + std::to_string(pid) + "\n";
  *text += "class " + Escaped(ClassOf(window)) + "\n";
  *text += "title " + Escaped(TextOf(window)) + "\n";
  *text += AccessibleLine(window);
  RECT outer{};
  GetWindowRect(window, &outer);
  *text += "rect " + std::to_string(outer.left) + " " + std::to_string(outer.top) + " " +
           std::to_string(outer.right - outer.left) + " " + std::to_string(outer.bottom - outer.top) + "\n";
  EnumChildWindows(window, ListChild, out);
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
  if (GetGUIThreadInfo(threadId, &thread) && thread.hwndFocus &&
      (thread.hwndFocus == window || IsChild(window, thread.hwndFocus))) {
    *text += "focus " + Described(thread.hwndFocus) + "\n";
  }
  return TRUE;
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::string text;
  EnumWindows(ListWindow, reinterpret_cast<LPARAM>(&text));
  text += "end\n";
  _setmode(_fileno(stdout), _O_BINARY);  // "\n" as it is, not "\r\n"
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
