// Recording stand-ins for the launcher's services, shared by its tests.
#pragma once

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "common/settings_file.h"
#include "launcher/launcher.h"
#include "launcher/launcher_services.h"
#include "launcher/system_services.h"

namespace dartlaunch::test {

// Records every command line; starts nothing. `failWith` makes starts fail
// with that reason.
class RecordingStarter : public platform::ProcessStarter {
 public:
  platform::StartResult Start(const std::string& commandLine) override {
    started.push_back(commandLine);
    if (!failWith.empty()) return {false, failWith};
    return {true, {}};
  }
  std::vector<std::string> started;
  std::string failWith;
};

class RecordingMessages : public MessageSink {
 public:
  void Show(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// A settings file held in memory.
class FakeSettings : public SettingsAccess {
 public:
  LauncherSettings Read(const std::string& path) override {
    readPaths.push_back(path);
    return stored;
  }
  void WriteGeometry(const std::string& path, const WindowGeometry& geometry) override {
    if (refuse) throw SettingsWriteError(path, "Read-only file system");
    writes.emplace_back(path, geometry);
  }
  LauncherSettings stored;
  bool refuse = false;
  std::vector<std::string> readPaths;
  std::vector<std::pair<std::string, WindowGeometry>> writes;
};

// Files held in memory; paths in `unreadable` exist but cannot be opened.
class FakeFiles : public LauncherFiles {
 public:
  bool Exists(const std::string& path) override {
    return contents.count(path) > 0 || unreadable.count(path) > 0;
  }
  bool PathExists(const std::string& path) override { return Exists(path); }
  std::shared_ptr<const EntryList> LoadEntryList(const std::string& path) override {
    if (unreadable.count(path)) {
      throw std::system_error(EACCES, std::generic_category(), path);
    }
    if (auto file = onDisk.find(path); file != onDisk.end()) {
      return std::make_shared<const EntryList>(EntryList::Load(file->second));
    }
    return std::make_shared<const EntryList>(contents.at(path));
  }
  std::map<std::string, std::string> contents;
  // Paths whose list is loaded from a real file (named by the value).
  std::map<std::string, std::string> onDisk;
  std::set<std::string> unreadable;
};

// A window that keeps a fixed geometry and closes at once.
class StillWindow : public LauncherWindow {
 public:
  void ApplyGeometry(const WindowGeometry& g) override { geometry = g; }
  WindowGeometry CurrentGeometry() const override { return geometry; }
  void SetDropDownCount(int) override {}
  void SetCaption(const std::string&) override {}
  void ShowEntries(const EntryList*) override {}
  void HookDeactivation() override {}
  void SetAutoDropDown(bool) override {}
  std::string FieldText() const override { return text; }
  void RequestClose() override {
    if (launcher) launcher->OnClose();
  }
  Launcher* launcher = nullptr;
  WindowGeometry geometry;
  std::string text;
};

// A launcher at `executable` over the real settings file and file system,
// with its messages and starts recorded and a StillWindow; Start() not run.
struct LauncherOnRealFiles {
  explicit LauncherOnRealFiles(const std::string& executable)
      : launcher({settings, files, messages, starter}, window, executable, {}) {
    window.launcher = &launcher;
  }
  SystemSettingsAccess settings;
  SystemLauncherFiles files;
  RecordingMessages messages;
  RecordingStarter starter;
  StillWindow window;
  Launcher launcher;
};

}  // namespace dartlaunch::test
