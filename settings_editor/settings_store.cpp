/*
 * Opens a fresh SettingsFile for each load or save, so no file state is kept between calls; a save
 * ends with Commit.
 */
#include "settings_editor/settings_store.h"

#include "common/settings_file.h"

namespace dartlaunch {

std::optional<LauncherSettings> SettingsFileStore::Load(const std::string& path) {
  const SettingsFile file(path);
  if (!file.Existed()) return std::nullopt;
  return ReadEditorSettings(file);
}

void SettingsFileStore::Save(const std::string& path, const LauncherSettings& settings) {
  SettingsFile file(path);
  WriteEditorSettings(file, settings);
  file.Commit();
}

}  // namespace dartlaunch
