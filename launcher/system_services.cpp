/*
 * Connects the launcher's service interfaces to the settings file and the file system. Its classes
 * hold no data, so each call depends only on its arguments and what is on disk.
 */
#include "launcher/system_services.h"

#include "common/settings_file.h"
#include "platform/files.h"

namespace dartlaunch {

LauncherSettings SystemSettingsAccess::Read(const std::string& path) {
  const SettingsFile file(path);
  return ReadLauncherSettings(file);
}

void SystemSettingsAccess::WriteGeometry(const std::string& path, const WindowGeometry& geometry) {
  SettingsFile file(path);
  WriteLauncherGeometry(file, geometry.width, geometry.top, geometry.left);
  // Commit follows the geometry write, and an exception from it reaches the caller.
  file.Commit();
}

bool SystemLauncherFiles::Exists(const std::string& path) { return platform::FileExists(path); }

bool SystemLauncherFiles::PathExists(const std::string& path) { return platform::PathExists(path); }

std::shared_ptr<const EntryList> SystemLauncherFiles::LoadEntryList(const std::string& path) {
  return std::make_shared<const EntryList>(EntryList::Load(path));
}

}  // namespace dartlaunch
