/*
 * Checks how the path of a settings file follows from the program's own path, the kind of program
 * and its arguments. Both functions under test are handed plain strings, and the paths are made
 * up, so the expectations are about text rather than files. The main table compares the path and
 * the reported name together, because the two can differ for the same input.
 */
#include "common/settings_path.h"

#include <gtest/gtest.h>

namespace dartlaunch {
namespace {

// The user field also decides which executable path the loop passes in. With no argument the
// expected name is empty for the launcher but dartlaunch.ini for the editor.
struct PathCase {
  const char* what;
  SettingsUser user;
  std::vector<std::string> arguments;
  const char* expectedPath;
  const char* expectedName;
};

TEST(ResolveSettingsPath, FollowsEachProgramsRule) {
  const PathCase cases[] = {
      {"launcher, no argument: own path with .ini", SettingsUser::Launcher, {},
       "/opt/tools/dartlaunch.ini", ""},
      {"launcher, a name: beside the program", SettingsUser::Launcher, {"work.ini"},
       "/opt/tools/work.ini", "work.ini"},
      {"launcher, a relative path: joined as text", SettingsUser::Launcher, {"conf/work.ini"},
       "/opt/tools/conf/work.ini", "conf/work.ini"},
      {"launcher, an absolute path as it stands", SettingsUser::Launcher, {"/etc/x.ini"},
       "/etc/x.ini", "/etc/x.ini"},
      {"launcher, further arguments ignored", SettingsUser::Launcher, {"work.ini", "other.ini"},
       "/opt/tools/work.ini", "work.ini"},
      {"editor, no argument: dartlaunch.ini", SettingsUser::SettingsEditor, {},
       "/opt/tools/dartlaunch.ini", "dartlaunch.ini"},
      {"editor, a name: beside the program", SettingsUser::SettingsEditor, {"work.ini"},
       "/opt/tools/work.ini", "work.ini"},
      {"editor, an absolute path as it stands", SettingsUser::SettingsEditor, {"/etc/x.ini"},
       "/etc/x.ini", "/etc/x.ini"},
      {"editor, further arguments ignored", SettingsUser::SettingsEditor, {"a.ini", "b.ini"},
       "/opt/tools/a.ini", "a.ini"},
  };
  for (const PathCase& c : cases) {
    // The editor runs as dartlaunchopt yet defaults to dartlaunch.ini. Deriving its default from
    // its own path would give /opt/tools/dartlaunchopt.ini and fail here.
    const std::string executable =
        c.user == SettingsUser::Launcher ? "/opt/tools/dartlaunch" : "/opt/tools/dartlaunchopt";
    const SettingsLocation location = ResolveSettingsPath(c.user, executable, c.arguments);
    EXPECT_EQ(location.path, c.expectedPath) << c.what;
    EXPECT_EQ(location.name, c.expectedName) << c.what;
  }
}

TEST(ResolveSettingsPath, TheLauncherReplacesAnExistingExtension) {
  EXPECT_EQ(ResolveSettingsPath(SettingsUser::Launcher, std::string("/opt/v1.2/dartlaunch.bin"), {}).path,
            "/opt/v1.2/dartlaunch.ini");
  // The dot in the folder v1.2 must not count as an extension. Cutting at the last dot of the
  // whole path would give /opt/v1.ini.
  EXPECT_EQ(ResolveSettingsPath(SettingsUser::Launcher, std::string("/opt/v1.2/dartlaunch"), {}).path,
            "/opt/v1.2/dartlaunch.ini");
}

TEST(SettingsPathInDirectory, JoinsARelativeNameAndKeepsAnAbsoluteOne) {
  EXPECT_EQ(SettingsPathInDirectory("/opt/tools/", "other.ini"), "/opt/tools/other.ini");
  EXPECT_EQ(SettingsPathInDirectory("/opt/tools/", "/home/u/other.ini"), "/home/u/other.ini");
}

}  // namespace
}  // namespace dartlaunch
