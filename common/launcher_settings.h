// The values of the settings file, their defaults, and the order in which each
// program reads and writes them. Each function opens the file once (one batch).
#pragma once

#include <cstdint>
#include <string>

#include "common/settings_file.h"

namespace dartlaunch {

struct LauncherSettings {
  // [Path]
  std::string app_path;        // template for Enter
  std::string dat_path;        // entry list file; empty: the launcher's path with ".dat"
  std::string shift_app_path;  // template for Shift+Enter; empty: as Enter
  std::string Edit_path;       // text editor; empty: the platform's default
  // [title]
  std::int32_t title_inifile = 0;
  std::int32_t title_inifile_name = 0;
  std::string title_inifile_namestring;
  std::int32_t title_combo_value = 0;
  // [Pos]
  std::int32_t Width = 200;
  std::int32_t Top = 0;
  std::int32_t Left = 0;
  // [combo]
  std::int32_t combo_down = 0;
  std::int32_t downcount = 5;
};

// Every key the same.
bool operator==(const LauncherSettings& a, const LauncherSettings& b);
inline bool operator!=(const LauncherSettings& a, const LauncherSettings& b) { return !(a == b); }

// A flag counts as on when it is greater than 0.
inline bool IsOn(std::int32_t flag) { return flag > 0; }

// Launcher start-up: Path, title, Pos, combo.
LauncherSettings ReadLauncherSettings(const SettingsFile& file);
// Launcher closing: Pos Width, Top, Left. Throws SettingsWriteError.
void WriteLauncherGeometry(SettingsFile& file, std::int32_t width, std::int32_t top,
                           std::int32_t left);

// Settings editor load: Path, Pos, title, combo.
LauncherSettings ReadEditorSettings(const SettingsFile& file);
// Settings editor OK: Path (four texts), Pos Width, title (four), combo (two);
// never Top or Left. Flags are written as given. Throws SettingsWriteError.
void WriteEditorSettings(SettingsFile& file, const LauncherSettings& settings);

}  // namespace dartlaunch
