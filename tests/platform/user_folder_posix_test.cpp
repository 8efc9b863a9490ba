/*
 * Runs the system's folder operations against real temporary directories and reads the results
 * back from the file system. The first tests steer the lookup of the user's folders through HOME,
 * XDG_CONFIG_HOME and a user-dirs.dirs file. The later ones follow the steps of filling a folder:
 * make the directories, write into a temporary one, rename it to its final name, remove it.
 * Failures come back as PathError with a path and a code, except that an occupied rename target is
 * an ordinary false.
 */
#include "platform/user_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/recording.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch::platform {
namespace {

using test::ReadFileOrFail;
using test::ScopedEnv;
using test::TempDir;

// Permission bits of `path` without the file type: a regular file's 0100600 becomes 0600. stat
// follows links, so a link reports its target's mode.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(SystemUserFolders, TheFolderFollowsXdgConfigHomeOrHome) {
  TempDir dir;
  const struct {
    const char* what;
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
  } cases[] = {
      {"XDG_CONFIG_HOME set", dir.File("xdg"), dir.File("home"), dir.File("xdg/dartlaunch/")},
      {"XDG_CONFIG_HOME unset", std::nullopt, dir.File("home"), dir.File("home/.config/dartlaunch/")},
      {"XDG_CONFIG_HOME relative", "conf", dir.File("home"), dir.File("home/.config/dartlaunch/")},
  };
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", "");
    // A null xdg stands for a variable that is absent, which differs from an empty one, so it has
    // to be removed after ScopedEnv has set it.
    if (!c.xdg) ::unsetenv("XDG_CONFIG_HOME");
    else ::setenv("XDG_CONFIG_HOME", c.xdg->c_str(), 1);
    // Dereferenced without a check, so each row of the table must give a home.
    ScopedEnv home("HOME", *c.home);
    EXPECT_EQ(SystemUserFolders().UserFilesDirectory("dartlaunch"), c.expected) << c.what;
  }
}

TEST(SystemUserFolders, PlacesAreHomeAndTheWellKnownFoldersThatExist) {
  TempDir dir;
  const std::string home = dir.Path() + "home";
  for (const char* folder : {"home/Schreibtisch", "home/Downloads", "home/Music", "home/.config"}) {
    std::filesystem::create_directories(dir.File(folder));
  }
  // Desktop renamed, documents named but missing, music turned off (the home
  // folder itself), downloads not named: its usual name is used.
  dir.Write("home/.config/user-dirs.dirs",
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
            "XDG_MUSIC_DIR=\"$HOME/\"\n");
  // The trailing slash must not show in the results: the expected paths have a single slash after
  // home.
  ScopedEnv homeVariable("HOME", home + "/");
  // Empty counts as unset, which sends the lookup to home/.config, where the file was just
  // written.
  ScopedEnv xdg("XDG_CONFIG_HOME", "");
  const std::vector<UserPlace> places = SystemUserFolders().Places();
  std::vector<std::string> lines;
  // Joined as name=path, so that one comparison covers names, paths and their order.
  for (const UserPlace& place : places) lines.push_back(place.name + "=" + place.path);
  // Documents is dropped because home/Dokumente was never created. Music is dropped although
  // home/Music exists, so a folder turned off does not fall back to its usual name as the unnamed
  // downloads does.
  EXPECT_EQ(lines, (std::vector<std::string>{"home=" + home, "desktop=" + home + "/Schreibtisch",
                                             "downloads=" + home + "/Downloads"}));
}

TEST(SystemUserFolders, CreateDirectoriesMakesTheMissingOnesPrivateAndLeavesTheOthers) {
  TempDir dir;
  // The mode is set by chmod afterwards because the umask affects what create_directory gives.
  // 0755 differs from the 0700 of new folders, so a changed mode would show.
  std::filesystem::create_directory(dir.File("there"));
  ::chmod(dir.File("there").c_str(), 0755);
  SystemUserFolders().CreateDirectories(dir.File("there/new/newer"));
  EXPECT_EQ(ModeOf(dir.File("there")), 0755u);
  EXPECT_EQ(ModeOf(dir.File("there/new")), 0700u);
  EXPECT_EQ(ModeOf(dir.File("there/new/newer")), 0700u);
  SystemUserFolders().CreateDirectories(dir.File("there/new/newer"));  // all there: nothing to do
}

TEST(SystemUserFolders, CreateDirectoriesNamesTheFolderItCouldNotMakeAndUndoesTheRest) {
  TempDir dir;
  dir.Write("file", "x");
  // Longer than the 255 bytes that common file systems allow for one name, so making this folder
  // fails even for root.
  const std::string tooLong(300, 'n');
  const struct {
    std::string path;
    std::string failing;
    std::errc error;
  } cases[] = {
      {dir.File("file/below"), dir.File("file"), std::errc::not_a_directory},
      {dir.File("made/" + tooLong + "/x"), dir.File("made/" + tooLong), std::errc::filename_too_long},
  };
  // The error names the component that failed, not the whole path asked for. In the first row that
  // is the plain file standing in the way; in the second, `made` succeeds, the long name fails and
  // `x` is never reached.
  for (const auto& c : cases) {
    try {
      SystemUserFolders().CreateDirectories(c.path);
      ADD_FAILURE() << c.path << " made";
    } catch (const PathError& error) {
      EXPECT_EQ(error.path(), c.failing);
      EXPECT_EQ(error.code(), c.error);
      EXPECT_EQ(std::string(error.what()), c.failing + ": " + error.code().message());
    }
  }
  // Only the second row creates `made`, so this checks that a failed call takes back its own
  // folders.
  EXPECT_FALSE(std::filesystem::exists(dir.File("made"))) << "a folder made before the failure stayed";
}

TEST(SystemUserFolders, FilesAreWrittenNewOnlyAndPrivately) {
  TempDir dir;
  UserFolderSystem& system = SystemUserFolders();
  const std::string temporary = system.CreateTemporaryDirectory(dir.File("seed.new-"));
  // rfind with position 0 matches only at the start: the result is the given prefix plus a suffix.
  EXPECT_EQ(temporary.rfind(dir.File("seed.new-"), 0), 0u) << temporary;
  EXPECT_EQ(ModeOf(temporary), 0700u);

  system.WriteNewFile(temporary + "/a.ini", "[Path]\napp_path=x\n");
  EXPECT_EQ(ReadFileOrFail(temporary + "/a.ini"), "[Path]\napp_path=x\n");
  EXPECT_EQ(ModeOf(temporary + "/a.ini"), 0600u);
  // Caught by hand rather than with EXPECT_THROW because the code and path of the error are
  // checked too.
  try {
    system.WriteNewFile(temporary + "/a.ini", "other");
    ADD_FAILURE() << "an existing file was written";
  } catch (const PathError& error) {
    EXPECT_EQ(error.code(), std::errc::file_exists);
    EXPECT_EQ(error.path(), temporary + "/a.ini");
  }
  // The refused write must not have truncated the file either.
  EXPECT_EQ(ReadFileOrFail(temporary + "/a.ini"), "[Path]\napp_path=x\n");
  // Neither call makes a missing parent folder; that is left to CreateDirectories.
  EXPECT_THROW(system.WriteNewFile(dir.File("missing/a.ini"), "x"), PathError);
  EXPECT_THROW(system.CreateTemporaryDirectory(dir.File("missing/seed.new-")), PathError);
}

TEST(SystemUserFolders, RenameIfAbsentNeverReplacesWhatIsThere) {
  TempDir dir;
  UserFolderSystem& system = SystemUserFolders();
  std::filesystem::create_directories(dir.File("new/inside"));
  std::filesystem::create_directory(dir.File("empty"));  // a plain rename would replace it
  dir.Write("file", "x");
  // A refusal must leave the source whole, since the same `new` is used for both targets and for
  // the successful rename below.
  for (const char* existing : {"empty", "file"}) {
    EXPECT_FALSE(system.RenameIfAbsent(dir.File("new"), dir.File(existing))) << existing;
    EXPECT_TRUE(std::filesystem::exists(dir.File("new/inside"))) << existing;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("empty")));
  EXPECT_TRUE(system.RenameIfAbsent(dir.File("new"), dir.File("target")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("target/inside")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("new")));
  // Nothing is at `other`, so the missing source alone causes this failure, and it throws instead
  // of returning false.
  EXPECT_THROW(system.RenameIfAbsent(dir.File("gone"), dir.File("other")), PathError);

  system.RemoveTree(dir.File("target"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("target")));
  system.RemoveTree(dir.File("target"));  // nothing there: no error
}

TEST(SystemUserFolders, ExistsCountsEveryKindOfEntryEvenADanglingLink) {
  TempDir dir;
  dir.Write("file", "");
  std::filesystem::create_directory(dir.File("folder"));
  // The link's target is relative to its own folder, where nothing is called `nowhere`. A check
  // that follows links would report this entry as missing.
  std::filesystem::create_symlink("nowhere", dir.File("dangling"));
  for (const char* name : {"file", "folder", "dangling"}) {
    EXPECT_TRUE(SystemUserFolders().Exists(dir.File(name))) << name;
  }
  EXPECT_FALSE(SystemUserFolders().Exists(dir.File("missing")));
}

TEST(SystemUserFolders, IsFolderFollowsLinksAndCountsNothingElse) {
  // An installation's share/dartlaunch may be a link (a stow or alternatives
  // tree); a file or a dangling link of that name is no installation.
  TempDir dir;
  dir.Write("file", "");
  std::filesystem::create_directory(dir.File("folder"));
  std::filesystem::create_directory_symlink(dir.File("folder"), dir.File("to-folder"));
  std::filesystem::create_symlink(dir.File("file"), dir.File("to-file"));
  std::filesystem::create_symlink("nowhere", dir.File("dangling"));
  // `to-file` resolves, but to a file, so resolving is not enough; the trailing slash of `folder/`
  // makes no difference.
  const std::pair<const char*, bool> cases[] = {{"folder", true}, {"folder/", true}, {"to-folder", true},
                                                {"file", false},  {"to-file", false}, {"dangling", false},
                                                {"missing", false}};
  for (const auto& [name, folder] : cases) {
    EXPECT_EQ(SystemUserFolders().IsFolder(dir.File(name)), folder) << name;
  }
}

}  // namespace
}  // namespace dartlaunch::platform
