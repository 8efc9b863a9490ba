/*
 * Checks that a program answers --help and --version only when the option stands right after the
 * program name, and that each of the two programs answers under its own name. The checks go
 * through Ask, which turns a list of arguments into the count and pointer that
 * InformationRequested takes.
 */
#include "common/program_info.h"

#include <gtest/gtest.h>

#include <string>

namespace dartlaunch {
namespace {

std::optional<std::string> Ask(SettingsUser program, std::vector<const char*> argv) {
  return InformationRequested(program, static_cast<int>(argv.size()), argv.data());
}

TEST(InformationRequested, HelpAndVersionAsTheFirstArgumentOnly) {
  const std::string version = ProgramVersion();
  ASSERT_FALSE(version.empty());
  EXPECT_EQ(Ask(SettingsUser::Launcher, {"dartlaunch", "--version"}), "dartlaunch " + version + "\n");
  EXPECT_EQ(Ask(SettingsUser::SettingsEditor, {"dartlaunchopt", "--version", "x"}),
            "dartlaunchopt " + version + "\n");

  const auto launcherHelp = Ask(SettingsUser::Launcher, {"dartlaunch", "--help"});
  const auto editorHelp = Ask(SettingsUser::SettingsEditor, {"dartlaunchopt", "--help"});
  ASSERT_TRUE(launcherHelp && editorHelp);
  // Searching backwards from position 0 can match only at the very start, so this pins the first
  // line of the help and leaves the text after it open.
  EXPECT_EQ(launcherHelp->rfind("Usage: dartlaunch [SETTINGS-FILE]\n", 0), 0u);
  EXPECT_EQ(editorHelp->rfind("Usage: dartlaunchopt [SETTINGS-FILE]\n", 0), 0u);

  // Anything else names a settings file, as it always has.
  for (const std::vector<const char*>& argv : std::vector<std::vector<const char*>>{
           {"dartlaunch"}, {"dartlaunch", "work.ini"}, {"dartlaunch", "work.ini", "--help"},
           {"dartlaunch", "-h"}, {"dartlaunch", "--help=x"}, {"dartlaunch", "--Version"}}) {
    EXPECT_EQ(Ask(SettingsUser::Launcher, argv), std::nullopt) << argv.back();
  }
}

}  // namespace
}  // namespace dartlaunch
