#include "common/user_files.h"

#include <exception>
#include <optional>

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

std::string SeedSettingsText() {
  return "[Path]\n"
         "app_path=xdg-open \"%P\"\n"
         "dat_path=\n"
         "shift_app_path=xdg-open \"%D\"\n"
         "Edit_path=\n"
         "[title]\n"
         "title_inifile=0\n"
         "title_inifile_name=0\n"
         "title_inifile_namestring=\n"
         "title_combo_value=1\n"
         "[Pos]\n"
         "Width=320\n"
         "Top=200\n"
         "Left=200\n"
         "[combo]\n"
         "combo_down=1\n"
         "downcount=8\n";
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
