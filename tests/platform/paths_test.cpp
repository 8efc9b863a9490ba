/*
 * Runs tables of slash-separated paths through DirectoryOf and ReplaceExtension, then takes the
 * running program's own path apart with DirectoryOf. The system's part in the expected program
 * names comes from kExecutableSuffix, so the same checks hold whether that suffix is empty or not.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace dartlaunch::platform {
namespace {

// "/" separates on every system (Windows takes it as well as "\").
TEST(Paths, TheProgramDirectoryEndsWithTheSeparator) {
  // The directory runs up to and including the last separator, so "/dartlaunch" gives "/". A bare
  // name gives an empty string rather than ".".
  const struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/opt/tools/dartlaunch", "/opt/tools/"},
      {"/dartlaunch", "/"},
      {"dartlaunch", ""},
      {"/opt/tools/", "/opt/tools/"},
  };
  for (const auto& c : cases) EXPECT_EQ(DirectoryOf(c.path), c.directory) << c.path;
}

TEST(Paths, ReplaceExtensionChangesOnlyTheLastComponent) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/opt/tools/dartlaunch", "/opt/tools/dartlaunch.ini"},
      {"/opt/tools/dartlaunch.bin", "/opt/tools/dartlaunch.ini"},
      {"/opt/tools/dart.launch.bin", "/opt/tools/dart.launch.ini"},
      {"/opt/v1.2/dartlaunch", "/opt/v1.2/dartlaunch.ini"},  // a dot in a directory is no extension
      {"/opt/tools/.dartlaunch", "/opt/tools/.dartlaunch.ini"},  // nor is a hidden file's dot
      {"dartlaunch", "dartlaunch.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplaceExtension(c.path, ".ini"), c.expected) << c.path;
}

TEST(Paths, ExecutablePathNamesThisTestProgram) {
  const std::string path = ExecutablePath();
  EXPECT_TRUE(IsAbsolutePath(path)) << path;
  // DirectoryOf returns a prefix of the path with its separator, so its length is where the file
  // name starts.
  EXPECT_EQ(path.substr(DirectoryOf(path).size()), "paths_test" + std::string(kExecutableSuffix));
  EXPECT_TRUE(FileExists(path)) << path;
}

TEST(Paths, TheSettingsEditorIsNamedAfterItsProgram) {
  EXPECT_EQ(kSettingsEditorFileName, "dartlaunchopt" + std::string(kExecutableSuffix));
}

}  // namespace
}  // namespace dartlaunch::platform
