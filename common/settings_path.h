// How each program finds its settings file from its command line.
#pragma once

#include <string>
#include <vector>

#include "common/program_files.h"

namespace dartlaunch {

// The default settings file name of the settings editor.
inline constexpr const char* kDefaultSettingsName = "dartlaunch.ini";

enum class SettingsUser { Launcher, SettingsEditor };

struct SettingsLocation {
  std::string path;  // the settings file to open
  std::string name;  // the first argument as given; launcher: empty without
                     // one, settings editor: kDefaultSettingsName without one
};

// `files` says where the program is and where its files live (see
// LocateProgramFiles); `arguments` exclude the program name, and only the
// first one is used.
// Launcher: without an argument, the folder of the files followed by the
// executable's name with ".ini"; with one, that folder followed by the argument.
// Settings editor: the folder of the files followed by the name.
// An absolute argument is used as it stands.
SettingsLocation ResolveSettingsPath(SettingsUser user, const ProgramFiles& files,
                                     const std::vector<std::string>& arguments);

// The settings editor's rule for a name chosen later: `programDirectory`
// (the folder of the files, ProgramFiles::filesDirectory, ending with the
// separator) followed by `name`, or `name` when absolute.
std::string SettingsPathInDirectory(const std::string& programDirectory, const std::string& name);

}  // namespace dartlaunch
