// Where each program's settings file and entry list live, portable or
// installed, and the folder a new user starts with.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/launcher_settings.h"
#include "common/program_files.h"
#include "common/settings_path.h"
#include "platform/code_page.h"
#include "platform/user_folder.h"

namespace dartlaunch {

// The name of the per-user folder of an installed copy.
inline constexpr const char* kUserFolderName = "dartlaunch";

// Finding the user's folder failed, or it could not be created and seeded.
// what() is the text to show (UserFolderFailedMessage): in the active code
// page, naming the folder, the path that failed and the system's reason.
class UserFilesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The one rule both programs follow, at program start, before anything else
// is read or written (`executablePath`: the running program, links resolved):
// - Installed: when the program is part of an installation, i.e. the folder
//   above the program directory holds "share/dartlaunch" (a folder, or a link
//   to one: what installing lays out under any prefix, such as /usr/bin and
//   /usr/share/dartlaunch), each user's files live in the user's folder
//   (system.UserFilesDirectory(kUserFolderName), e.g. ~/.config/dartlaunch/).
//   When nothing exists there yet, the folder is made (mode 0700, with any
//   missing folder above it) and seeded with the settings file a program of
//   this name reads without arguments (the launcher: its executable's name
//   with ".ini"; the settings editor: kDefaultSettingsName), holding
//   SeedSettingsText, and the entry list of the same name with ".dat"
//   (SeedEntryListText over system.Places()). The seeded folder appears
//   whole or not at all: it is filled under a temporary name and renamed
//   into place, and when another start made the folder first, that one is
//   used and the new one removed. An existing folder, complete or not, is
//   never touched.
// - Portable: everywhere else (a build tree, a folder the programs were
//   copied to), and also in an installation whose program directory holds
//   that settings file, the files lie beside the program; the user's folder
//   is neither looked up nor touched.
// - Where the system has no user folders (Windows), always portable.
// Throws UserFilesError, for an installed program only, when there is no
// folder for the user's files or it cannot be made or filled; of the new
// folder nothing is left then (folders made above it, such as ~/.config,
// stay).
ProgramFiles LocateProgramFiles(SettingsUser user, const std::string& executablePath,
                                platform::UserFolderSystem& system = platform::SystemUserFolders(),
                                const CodePage& codePage = CodePage::Active());

// The values of a new user's settings file: Enter opens the entry's value
// and Shift+Enter the folder holding it, each with the desktop's default
// program (xdg-open); the caption follows the entry being typed; the list
// drops down eight lines. The settings editor shows them for a settings file
// missing from the user's folder, so that OK makes a working one.
LauncherSettings SeedSettings();

// SeedSettings as the settings file's text, every key in the launcher's order.
std::string SeedSettingsText();

// The entry list of a new user's folder: one "name=path" line for each place,
// in order.
std::string SeedEntryListText(const std::vector<platform::UserPlace>& places);

// "設定フォルダ <folder> を作成できません。" + a line break + `reason`.
std::string UserFolderFailedMessage(const std::string& folder, const std::string& reason,
                                    const CodePage& codePage = CodePage::Active());

}  // namespace dartlaunch
