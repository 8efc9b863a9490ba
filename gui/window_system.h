// Opening the window system, before and around QApplication's creation.
#pragma once

#include <QPoint>

class QWindow;

namespace dartlaunch::gui {

// Call first in main, before the QApplication is created. `programName` is
// the name the program's own error line starts with.
//
// - Platform choice: unless the user chose one with QT_QPA_PLATFORM, a
//   reachable X server (DISPLAY set, as Xwayland in a Wayland session) is
//   used through Qt's X11 platform. There the launcher can place itself, its
//   closing on focus loss works and the stored position means something; on
//   native Wayland none of that holds. With only WAYLAND_DISPLAY set, Qt's
//   Wayland platform is used.
// - No display: instead of Qt's abort, the program writes one line to
//   standard error and exits with status 1; nothing has been read or written
//   by then. The line is "<programName>: " and
//   - with neither DISPLAY nor WAYLAND_DISPLAY (and no platform chosen):
//     "cannot open a display: set DISPLAY or WAYLAND_DISPLAY";
//   - when the X server named by DISPLAY cannot be opened (":65"):
//     "cannot open the X display :65 (DISPLAY)";
//   - when the Wayland compositor named by WAYLAND_DISPLAY cannot be opened:
//     "cannot open the Wayland display wayland-1 (WAYLAND_DISPLAY)", with
//     ": XDG_RUNTIME_DIR is not set" after it when a relative name cannot be
//     looked for (then reported before Qt tries);
//   - when another platform chosen with QT_QPA_PLATFORM fails:
//     "cannot open the window system <QT_QPA_PLATFORM> (QT_QPA_PLATFORM)".
//
// - No session bus: when none is reachable (no DBUS_SESSION_BUS_ADDRESS, no
//   socket at $XDG_RUNTIME_DIR/bus), this process gets an address that fails
//   at once, so that nothing waits for a bus to be started through the X
//   server. Capture the environment for programs started later before this
//   call (platform::CurrentEnvironment).
//
// Until WindowSystemReady(), Qt's own messages are held back, so that a
// failed start shows only that line.
void PrepareWindowSystem(const char* programName);

// Call right after the QApplication is created: the held messages go out and
// Qt's messages take their usual way again.
void WindowSystemReady();

// True when the windows are Wayland surfaces: the program cannot place its
// windows nor learn where they are.
bool IsNativeWayland();

// Who holds the keyboard focus as the window system has it now.
enum class FocusHolder {
  kThisProgram,    // one of this program's windows
  kAnotherWindow,  // another program's window, or no window at all
  kUnknown,        // the window system does not tell (Wayland, offscreen)
};

// On X11 a window manager that moves or resizes a window, or shows its
// window menu, grabs the keyboard: the program is told that its window lost
// the focus, and Qt makes the application inactive, though the focus stays
// on the window and comes back to it when the grab ends. Asking where the
// focus is tells that apart from activation going to another window.
FocusHolder KeyboardFocusHolder();

// How far the window system has `window`'s client area from where Qt has
// it, in Qt's (logical) pixels: null where they agree (to a pixel) or where the window
// system does not tell (Wayland, offscreen). weston's window manager for
// Xwayland frames a window without telling it where it went, so Qt's idea of
// its place stays where the window asked to be; windows placed by that idea
// (the dropped-down list) would land off by the frame.
QPoint PlacementError(const QWindow& window);

}  // namespace dartlaunch::gui
