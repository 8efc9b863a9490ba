/*
 * Picks each program's settings path from its first argument or a default, joining relative names
 * to the folder of the files.
 */
#include "common/settings_path.h"

#include "platform/paths.h"

namespace dartlaunch {

std::string SettingsPathInDirectory(const std::string& programDirectory, const std::string& name) {
  // Joined to a directory, an absolute name would make a path that cannot exist.
  if (platform::IsAbsolutePath(name)) return name;
  // Nothing is inserted between the parts: "/opt/d/" and "a.ini" give "/opt/d/a.ini", while
  // "/opt/d" would give "/opt/da.ini".
  return programDirectory + name;
}

SettingsLocation ResolveSettingsPath(SettingsUser user, const ProgramFiles& files,
                                     const std::vector<std::string>& arguments) {
  if (user == SettingsUser::Launcher) {
    if (arguments.empty()) return {files.OwnFile(".ini"), ""};
    return {SettingsPathInDirectory(files.filesDirectory, arguments.front()), arguments.front()};
  }
  const std::string name = arguments.empty() ? std::string(kDefaultSettingsName) : arguments.front();
  return {SettingsPathInDirectory(files.filesDirectory, name), name};
}

}  // namespace dartlaunch
