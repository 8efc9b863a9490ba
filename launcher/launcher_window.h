// What the launcher's logic needs from its window, whatever toolkit draws it:
// one implementation per front-end (launcher/qt/, ...), and fakes in tests.
#pragma once

#include <cstdint>
#include <string>

#include "launcher/entry_list.h"

namespace dartlaunch {

// The window's outer geometry as the settings file stores it: the width of
// the frame, and the frame's top-left corner in screen pixels.
struct WindowGeometry {
  std::int32_t width = 200;
  std::int32_t top = 0;
  std::int32_t left = 0;
};

// What the launcher needs from its window.
class LauncherWindow {
 public:
  virtual ~LauncherWindow() = default;
  // Outer width, then the frame's top edge and left edge (moved onto the
  // nearest screen when it would lie wholly outside every screen).
  virtual void ApplyGeometry(const WindowGeometry& geometry) = 0;
  virtual WindowGeometry CurrentGeometry() const = 0;
  // Number of lines the dropped-down list shows.
  virtual void SetDropDownCount(int lines) = 0;
  // `caption` in the active code page.
  virtual void SetCaption(const std::string& caption) = 0;
  // The list's items become the names of `entries`, which stay alive until
  // the next call; nullptr empties the list (the entries are being released).
  virtual void ShowEntries(const EntryList* entries) = 0;
  // From now on, the launcher closes when another program becomes active.
  virtual void HookDeactivation() = 0;
  // Automatic drop-down of the list on typing.
  virtual void SetAutoDropDown(bool on) = 0;
  // The current text of the list's text field, in the active code page.
  virtual std::string FieldText() const = 0;
  // Ask the window to close; its close handling calls Launcher::OnClose.
  virtual void RequestClose() = 0;
};

}  // namespace dartlaunch
