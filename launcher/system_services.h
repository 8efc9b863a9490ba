// The real services the launcher program uses: the settings file on disk and
// the file system. (Messages are shown by the window library; processes are
// started by platform::SystemProcessStarter.)
#pragma once

#include <string>

#include "launcher/launcher_services.h"

namespace dartlaunch {

// Each call opens the settings file once (one batch) and lets go of it.
class SystemSettingsAccess : public SettingsAccess {
 public:
  LauncherSettings Read(const std::string& path) override;
  // Throws SettingsWriteError ("<path> に書き込めません" and the reason).
  void WriteGeometry(const std::string& path, const WindowGeometry& geometry) override;
};

class SystemLauncherFiles : public LauncherFiles {
 public:
  bool Exists(const std::string& path) override;
  bool PathExists(const std::string& path) override;
  std::shared_ptr<const EntryList> LoadEntryList(const std::string& path) override;
};

}  // namespace dartlaunch
