#include "common/user_files.h"

#include <exception>
#include <optional>

#include "common/integer_text.h"
#include "common/text.h"
#include "platform/paths.h"

namespace dartlaunch {
namespace {

// The settings file a program of this user and name reads without arguments.
std::string OwnSettingsName(SettingsUser user, const std::string& executablePath) {
  if (user == SettingsUser::SettingsEditor) return kDefaultSettingsName;
  const std::string fileName = executablePath.substr(platform::DirectoryOf(executablePath).size());
  return platform::ReplaceExtension(fileName, ".ini");
}

// `path` without the separators at its end: every character that DirectoryOf
// counts as one (on Windows "\" and "/", never the second byte of a
// double-byte character).
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && platform::DirectoryOf(path).size() == path.size()) path.pop_back();
  return path;
}

// True when the program is part of an installation: the folder above its
// program directory holds share/dartlaunch, as installing lays it out.
bool IsInstalled(platform::UserFolderSystem& system, const std::string& executablePath) {
  const std::string programDirectory = WithoutTrailingSeparator(platform::DirectoryOf(executablePath));
  const std::string sep(platform::kPathSeparator);
  return system.IsFolder(platform::DirectoryOf(programDirectory) + "share" + sep + kUserFolderName);
}

// Makes `folder` (ending with the separator) with the seeded settings file
// `settingsName` and its entry list, all at once; see LocateProgramFiles.
void SeedUserFolder(platform::UserFolderSystem& system, const std::string& folder,
                    const std::string& settingsName) {
  const std::string target = WithoutTrailingSeparator(folder);
  system.CreateDirectories(WithoutTrailingSeparator(platform::DirectoryOf(target)));
  const std::string temporary = system.CreateTemporaryDirectory(target + ".new-");
  const std::string inside = temporary + std::string(platform::kPathSeparator);
  try {
    system.WriteNewFile(inside + settingsName, SeedSettingsText());
    system.WriteNewFile(inside + platform::ReplaceExtension(settingsName, ".dat"),
                        SeedEntryListText(system.Places()));
    // Another start that got there first wins; its folder is the user's now.
    if (!system.RenameIfAbsent(temporary, target)) system.RemoveTree(temporary);
  } catch (...) {
    system.RemoveTree(temporary);
    throw;
  }
}

}  // namespace

ProgramFiles LocateProgramFiles(SettingsUser user, const std::string& executablePath,
                                platform::UserFolderSystem& system, const CodePage& codePage) {
  const std::string settingsName = OwnSettingsName(user, executablePath);
  if (!IsInstalled(system, executablePath)) return {executablePath};
  if (system.Exists(platform::DirectoryOf(executablePath) + settingsName)) return {executablePath};

  std::optional<std::string> folder;
  try {
    folder = system.UserFilesDirectory(kUserFolderName);
  } catch (const std::exception& error) {
    throw UserFilesError(UserFolderFailedMessage(std::string("~/.config/") + kUserFolderName + "/",
                                                 error.what(), codePage));
  }
  if (!folder) return {executablePath};

  if (!system.Exists(WithoutTrailingSeparator(*folder))) {
    try {
      SeedUserFolder(system, *folder, settingsName);
    } catch (const std::exception& error) {
      throw UserFilesError(UserFolderFailedMessage(*folder, error.what(), codePage));
    }
  }
  return {executablePath, *folder};
}

LauncherSettings SeedSettings() {
  LauncherSettings seed;
  seed.app_path = "xdg-open \"%P\"";
  seed.shift_app_path = "xdg-open \"%D\"";
  seed.title_combo_value = 1;
  seed.Width = 320;
  seed.Top = 200;
  seed.Left = 200;
  seed.combo_down = 1;
  seed.downcount = 8;
  return seed;
}

std::string SeedSettingsText() {
  const LauncherSettings seed = SeedSettings();
  const auto line = [](const char* key, const std::string& value) {
    return std::string(key) + "=" + value + "\n";
  };
  const auto number = [&line](const char* key, std::int32_t value) {
    return line(key, IntegerToText(value));
  };
  return "[Path]\n" + line("app_path", seed.app_path) + line("dat_path", seed.dat_path) +
         line("shift_app_path", seed.shift_app_path) + line("Edit_path", seed.Edit_path) +
         "[title]\n" + number("title_inifile", seed.title_inifile) +
         number("title_inifile_name", seed.title_inifile_name) +
         line("title_inifile_namestring", seed.title_inifile_namestring) +
         number("title_combo_value", seed.title_combo_value) +
         "[Pos]\n" + number("Width", seed.Width) + number("Top", seed.Top) + number("Left", seed.Left) +
         "[combo]\n" + number("combo_down", seed.combo_down) + number("downcount", seed.downcount);
}

std::string SeedEntryListText(const std::vector<platform::UserPlace>& places) {
  std::string text;
  for (const platform::UserPlace& place : places) {
    text += place.name;
    text += '=';
    text += place.path;
    text += '\n';
  }
  return text;
}

std::string UserFolderFailedMessage(const std::string& folder, const std::string& reason,
                                    const CodePage& codePage) {
  std::string text = SourceText("設定フォルダ ", codePage);
  text += folder;
  text += SourceText(" を作成できません。", codePage);
  if (!reason.empty()) {
    text += '\n';
    text += reason;
  }
  return text;
}

}  // namespace dartlaunch
