// How the settings editor reaches its settings file: one batch per load and
// one per save.
#pragma once

#include <optional>
#include <string>

#include "common/launcher_settings.h"

namespace dartlaunch {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // Every key in the editor's order; a missing key or unconvertible value
  // gives its default. nullopt when there is no file at `path`. Never fails.
  virtual std::optional<LauncherSettings> Load(const std::string& path) = 0;
  // Writes every key the editor owns (never Top or Left) as one batch: either
  // all of them reach the file or none does. Throws SettingsWriteError, whose
  // what() names the path, when the system refuses.
  virtual void Save(const std::string& path, const LauncherSettings& settings) = 0;
};

// The store over the settings file itself (SettingsFile batches).
class SettingsFileStore : public SettingsStore {
 public:
  std::optional<LauncherSettings> Load(const std::string& path) override;
  void Save(const std::string& path, const LauncherSettings& settings) override;
};

}  // namespace dartlaunch
