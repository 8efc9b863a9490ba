// The small interfaces through which the launcher's start-up, commands and
// closing reach the outside world, so that each can be replaced in tests.
// system_services.h holds the real ones.
#pragma once

#include <cstdint>
#include <string>

#include "common/launcher_settings.h"
#include "launcher/entry_list.h"
#include "platform/process.h"

namespace dartlaunch {

// The window's outer geometry as the settings file stores it: the width of
// the frame, and the frame's top-left corner in screen pixels.
struct WindowGeometry {
  std::int32_t width = 200;
  std::int32_t top = 0;
  std::int32_t left = 0;
};

// The settings file, one batch per call.
class SettingsAccess {
 public:
  virtual ~SettingsAccess() = default;
  // All launcher keys of the file at `path`; defaults for whatever is missing.
  virtual LauncherSettings Read(const std::string& path) = 0;
  // Writes Pos Width, Top and Left, in this order, changing nothing else.
  // Throws SettingsWriteError when the file cannot be written.
  virtual void WriteGeometry(const std::string& path, const WindowGeometry& geometry) = 0;
};

// The files the launcher checks and loads.
class LauncherFiles {
 public:
  virtual ~LauncherFiles() = default;
  // True when a file exists at `path`.
  virtual bool Exists(const std::string& path) = 0;
  // The entry list file at `path`. Throws std::system_error when it exists
  // but cannot be opened or read.
  virtual EntryList LoadEntryList(const std::string& path) = 0;
};

// Where the launcher's messages go: a modal box with one OK button; returns
// when the user has dismissed it.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // `text` is in the active code page.
  virtual void Show(const std::string& text) = 0;
};

struct LauncherServices {
  SettingsAccess& settings;
  LauncherFiles& files;
  MessageSink& messages;
  platform::ProcessStarter& processes;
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
  virtual std::string ComboText() const = 0;
  // Ask the window to close; its close handling calls Launcher::FormClose.
  virtual void RequestClose() = 0;
};

}  // namespace dartlaunch
