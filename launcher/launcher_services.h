// The small interfaces through which the launcher's start-up, commands and
// closing reach the outside world, so that each can be replaced in tests.
// system_services.h holds the real ones.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/launcher_settings.h"
#include "launcher/entry_list.h"
#include "launcher/launcher_window.h"
#include "platform/process.h"

namespace dartlaunch {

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
  // True when a regular file exists at `path`.
  virtual bool Exists(const std::string& path) = 0;
  // True when something exists at `path`, of whatever kind (what is not a
  // regular file, LoadEntryList refuses with its reason).
  virtual bool PathExists(const std::string& path) = 0;
  // The entry list file at `path`. Throws std::system_error when it exists
  // but cannot be opened or read, or is not a regular file.
  virtual std::shared_ptr<const EntryList> LoadEntryList(const std::string& path) = 0;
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

}  // namespace dartlaunch
