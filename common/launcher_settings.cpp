/*
 * Moves settings between a SettingsFile and a LauncherSettings under fixed section and key names.
 * Four section readers fill one struct, and the two public readers call them in different orders;
 * as each section reader sets only its own fields, both orders give equal values. The writers
 * change the SettingsFile in memory, and the file on disk changes when the caller runs Commit.
 */
#include "common/launcher_settings.h"

#include <tuple>

namespace dartlaunch {
namespace {

// Each section is read by its own function so that the two programs can read
// the sections in their own orders.

void ReadPathSection(const SettingsFile& file, LauncherSettings& s) {
  // A missing key and an empty value both come back as "", so the two cannot be told apart
  // afterwards.
  s.app_path = file.ReadString("Path", "app_path", "");
  s.dat_path = file.ReadString("Path", "dat_path", "");
  s.shift_app_path = file.ReadString("Path", "shift_app_path", "");
  s.Edit_path = file.ReadString("Path", "Edit_path", "");
}

void ReadTitleSection(const SettingsFile& file, LauncherSettings& s) {
  // The struct's initializers serve as fallbacks, so a default is changed in the header alone.
  // They also replace a value that is no integer.
  const LauncherSettings defaults;
  s.title_inifile = file.ReadInteger("title", "title_inifile", defaults.title_inifile);
  s.title_inifile_name = file.ReadInteger("title", "title_inifile_name", defaults.title_inifile_name);
  s.title_inifile_namestring = file.ReadString("title", "title_inifile_namestring", "");
  s.title_combo_value = file.ReadInteger("title", "title_combo_value", defaults.title_combo_value);
}

void ReadPosSection(const SettingsFile& file, LauncherSettings& s) {
  const LauncherSettings defaults;
  // No range check follows: "0x100" gives 256, "-5" gives -5, and "abc" or an empty value gives
  // the default 200.
  s.Width = file.ReadInteger("Pos", "Width", defaults.Width);
  s.Top = file.ReadInteger("Pos", "Top", defaults.Top);
  s.Left = file.ReadInteger("Pos", "Left", defaults.Left);
}

void ReadComboSection(const SettingsFile& file, LauncherSettings& s) {
  const LauncherSettings defaults;
  s.combo_down = file.ReadInteger("combo", "combo_down", defaults.combo_down);
  s.downcount = file.ReadInteger("combo", "downcount", defaults.downcount);
}

}  // namespace

bool operator==(const LauncherSettings& a, const LauncherSettings& b) {
  // The tuple holds references, so no string is copied. A field missing from this list would be
  // ignored by both == and !=, so a new field must be added here too.
  const auto keys = [](const LauncherSettings& s) {
    return std::tie(s.app_path, s.dat_path, s.shift_app_path, s.Edit_path, s.title_inifile,
                    s.title_inifile_name, s.title_inifile_namestring, s.title_combo_value, s.Width, s.Top,
                    s.Left, s.combo_down, s.downcount);
  };
  return keys(a) == keys(b);
}

LauncherSettings ReadLauncherSettings(const SettingsFile& file) {
  LauncherSettings s;
  ReadPathSection(file, s);
  ReadTitleSection(file, s);
  ReadPosSection(file, s);
  ReadComboSection(file, s);
  return s;
}

// Commit applies these three writes to the file as it is then, so other keys saved in the meantime
// are kept.
void WriteLauncherGeometry(SettingsFile& file, std::int32_t width, std::int32_t top,
                           std::int32_t left) {
  file.WriteInteger("Pos", "Width", width);
  file.WriteInteger("Pos", "Top", top);
  file.WriteInteger("Pos", "Left", left);
}

LauncherSettings ReadEditorSettings(const SettingsFile& file) {
  LauncherSettings s;
  ReadPathSection(file, s);
  ReadPosSection(file, s);
  ReadTitleSection(file, s);
  ReadComboSection(file, s);
  return s;
}

// s.Top and s.Left are ignored, so the stored position stays. A text with a line break or over
// 2047 bytes throws at its own call; later fields are then not written, and Commit refuses the
// whole batch.
void WriteEditorSettings(SettingsFile& file, const LauncherSettings& s) {
  file.WriteString("Path", "app_path", s.app_path);
  file.WriteString("Path", "dat_path", s.dat_path);
  file.WriteString("Path", "shift_app_path", s.shift_app_path);
  file.WriteString("Path", "Edit_path", s.Edit_path);
  file.WriteInteger("Pos", "Width", s.Width);
  file.WriteInteger("title", "title_inifile", s.title_inifile);
  file.WriteInteger("title", "title_inifile_name", s.title_inifile_name);
  file.WriteString("title", "title_inifile_namestring", s.title_inifile_namestring);
  file.WriteInteger("title", "title_combo_value", s.title_combo_value);
  file.WriteInteger("combo", "combo_down", s.combo_down);
  file.WriteInteger("combo", "downcount", s.downcount);
}

}  // namespace dartlaunch
