/*
 * Checks where a program keeps its settings and entry list: beside itself, or in a folder of the
 * user's that is made and filled on the first start. The tests run LocateProgramFiles against a
 * file system in memory whose state they arrange first, then look at the returned directories, the
 * stored files and the log of changes. An installation is recognised by the share folder next to
 * the program's folder, which the fake contains from the start. The log's order matters, since a
 * new folder has to be complete before it gets its final name.
 */
#include "common/user_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/settings_path.h"
#include "platform/paths.h"

namespace dartlaunch {
namespace {

using platform::PathError;
using platform::UserPlace;

const char kLauncher[] = "/opt/dl/dartlaunch";
const char kEditor[] = "/opt/dl/dartlaunchopt";
// Ends in a separator like the filesDirectory it is compared with, while the fake's folder set
// holds the same path without one.
const char kUserFolder[] = "/home/u/.config/dartlaunch/";
// What the code joins a folder and a name with (the fake keeps it).
const std::string kSep(platform::kPathSeparator);
// What makes /opt/dl an installation's program folder.
const std::string kShared = "/opt/share" + kSep + "dartlaunch";

// A file system in memory: folders, files with their content, and a log of
// every change. `fail*` make one step fail with the given error.
class FakeUserFolders : public platform::UserFolderSystem {
 public:
  std::optional<std::string> UserFilesDirectory(std::string_view programName) override {
    // Counted before anything can throw or return, so a lookup that fails is noticed too.
    ++lookups;
    if (noHome) throw std::runtime_error("no home folder");
    // An empty result stands for a system without user folders and is not an error. A missing home
    // folder is one, hence the exception above.
    if (!configHome) return std::nullopt;
    return *configHome + "/" + std::string(programName) + "/";
  }
  std::vector<UserPlace> Places() override { return places; }
  // True for files as well, unlike IsFolder. The case where share/dartlaunch is a plain file
  // depends on that difference.
  bool Exists(const std::string& path) override { return folders.count(path) || files.count(path); }
  bool IsFolder(const std::string& path) override { return folders.count(path) > 0; }
  void CreateDirectories(const std::string& path) override {
    // The path must match exactly. The default empty string matches none of the paths used here,
    // so nothing fails unless a test asks for it.
    if (path == failCreate) throw PathError(path, EACCES);
    log.push_back("mkdir -p " + path);
    // Records just the named folder, not the ones above it.
    folders.insert(path);
  }
  std::string CreateTemporaryDirectory(const std::string& pathPrefix) override {
    // No folder name has been chosen at this point, so the error carries the pattern with its
    // XXXXXX, and the expected message has it too.
    if (failTemporary) throw PathError(pathPrefix + "XXXXXX", EROFS);
    // The suffix is fixed instead of random, which lets tests spell out the whole temporary path,
    // such as /home/u/.config/dartlaunch.new-tmp1.
    const std::string path = pathPrefix + "tmp1";
    log.push_back("mkdtemp " + path);
    folders.insert(path);
    return path;
  }
  void WriteNewFile(const std::string& path, std::string_view content) override {
    // Thrown before the log entry and the file are added, so a failed write leaves no trace of
    // itself.
    if (path == failWrite) throw PathError(path, ENOSPC);
    log.push_back("write " + path);
    files[path] = std::string(content);
  }
  bool RenameIfAbsent(const std::string& from, const std::string& to) override {
    if (failRename) throw PathError(to, EXDEV);
    // Plays a second program that finishes first: the target now exists, the source stays where it
    // is, and the caller has to clean it up.
    if (madeMeanwhile) {
      folders.insert(to);  // another start got there first
      return false;
    }
    log.push_back("rename " + from + " " + to);
    folders.erase(from);
    folders.insert(to);
    // Files are keyed by full path, so moving a folder means giving new keys to the files under
    // it. Inserting into a map keeps its iterators valid, and erase returns the next one, so the
    // loop can do both.
    for (auto it = files.begin(); it != files.end();) {
      if (it->first.rfind(from + kSep, 0) == 0) {
        // The part after the old folder name still begins with the separator, so it can be added
        // to the new name as it is.
        files[to + it->first.substr(from.size())] = it->second;
        it = files.erase(it);
      } else {
        ++it;
      }
    }
    return true;
  }
  void RemoveTree(const std::string& path) noexcept override {
    log.push_back("rm -r " + path);
    folders.erase(path);
    for (auto it = files.begin(); it != files.end();) {
      // The separator is part of the comparison, so a sibling whose name merely starts with the
      // same letters keeps its files.
      it = it->first.rfind(path + kSep, 0) == 0 ? files.erase(it) : std::next(it);
    }
  }

  // Resetting this makes UserFilesDirectory return nothing, as on a system without user folders.
  std::optional<std::string> configHome = "/home/u/.config";
  bool noHome = false;
  std::vector<UserPlace> places{{"home", "/home/u"}, {"desktop", "/home/u/Schreibtisch"}};
  // An installation: the programs in /opt/dl, its shared files in
  // /opt/share/dartlaunch.
  std::set<std::string> folders{"/", "/opt", "/opt/dl", "/opt/share", kShared, "/home", "/home/u"};
  std::map<std::string, std::string> files;
  std::vector<std::string> log;
  // Full paths at which CreateDirectories and WriteNewFile fail; empty means that they succeed.
  std::string failCreate, failWrite;
  bool failTemporary = false, failRename = false, madeMeanwhile = false;
  int lookups = 0;  // of the user's folder
};

const CodePage& Utf8() {
  static const CodePage page("UTF-8");
  return page;
}

// The defaults describe the installed launcher, so a test names a program only when it matters.
ProgramFiles Locate(FakeUserFolders& system, SettingsUser user = SettingsUser::Launcher,
                    const std::string& executable = kLauncher) {
  return LocateProgramFiles(user, executable, system, Utf8());
}

TEST(LocateProgramFiles, OnlyAnInstalledProgramWithoutItsSettingsFileBesideItUsesTheUsersFolder) {
  struct Case {
    const char* what;
    SettingsUser user;
    const char* executable;
    // Changes the standard installation into the situation of the case. The lambdas capture
    // nothing, so they convert to plain function pointers.
    void (*arrange)(FakeUserFolders&);
    bool userFolder;  // else beside the program
  } cases[] = {
      {"installed launcher", SettingsUser::Launcher, kLauncher, [](FakeUserFolders&) {}, true},
      {"installed settings editor", SettingsUser::SettingsEditor, kEditor, [](FakeUserFolders&) {}, true},
      // Portable: copied somewhere, the build tree.
      {"no share/dartlaunch above the program", SettingsUser::Launcher, kLauncher,
       [](FakeUserFolders& s) { s.folders.erase(kShared); }, false},
      {"no share/dartlaunch above the settings editor", SettingsUser::SettingsEditor, kEditor,
       [](FakeUserFolders& s) { s.folders.erase(kShared); }, false},
      {"share/dartlaunch is a file", SettingsUser::Launcher, kLauncher,
       [](FakeUserFolders& s) {
         s.folders.erase(kShared);
         s.files[kShared] = "";
       },
       false},
      {"share/dartlaunch inside the program folder", SettingsUser::Launcher, kLauncher,
       [](FakeUserFolders& s) {
         // The shared folder must sit beside the program's folder, at /opt/share. One inside it,
         // at /opt/dl/share, doesn't make the program an installed one.
         s.folders.erase(kShared);
         s.folders.insert("/opt/dl/share");
         s.folders.insert("/opt/dl/share" + kSep + "dartlaunch");
       },
       false},
      {"another program's share folder", SettingsUser::Launcher, kLauncher,
       [](FakeUserFolders& s) {
         s.folders.erase(kShared);
         s.folders.insert("/opt/share" + kSep + "other");
       },
       false},
      // Installed, but a settings file of its own beside it.
      {"launcher, dartlaunch.ini beside it", SettingsUser::Launcher, kLauncher,
       [](FakeUserFolders& s) { s.files["/opt/dl/dartlaunch.ini"] = ""; }, false},
      {"launcher named dl, dl.ini beside it", SettingsUser::Launcher, "/opt/dl/dl",
       [](FakeUserFolders& s) { s.files["/opt/dl/dl.ini"] = ""; }, false},
      {"launcher named dl, only dartlaunch.ini beside it", SettingsUser::Launcher, "/opt/dl/dl",
       [](FakeUserFolders& s) { s.files["/opt/dl/dartlaunch.ini"] = ""; }, true},
      {"settings editor, dartlaunch.ini beside it", SettingsUser::SettingsEditor, kEditor,
       [](FakeUserFolders& s) { s.files["/opt/dl/dartlaunch.ini"] = ""; }, false},
      {"settings editor, only dartlaunchopt.ini beside it", SettingsUser::SettingsEditor, kEditor,
       [](FakeUserFolders& s) { s.files["/opt/dl/dartlaunchopt.ini"] = ""; }, true},
      // Installed on a system without user folders (Windows).
      {"no user folders", SettingsUser::Launcher, kLauncher,
       [](FakeUserFolders& s) { s.configHome.reset(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeUserFolders system;
    // The user's folder exists beforehand, so an installed program has nothing to create. Without
    // this line the cases that use it would log a first start, and the check for an empty log
    // would fail.
    system.folders.insert("/home/u/.config/dartlaunch");
    c.arrange(system);
    const ProgramFiles files = Locate(system, c.user, c.executable);
    EXPECT_EQ(files.executablePath, c.executable);
    EXPECT_EQ(files.filesDirectory, c.userFolder ? kUserFolder : "/opt/dl/");
    EXPECT_EQ(files.InUserFolder(), c.userFolder);
    EXPECT_EQ(files.ProgramDirectory(), "/opt/dl/");
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(system.log.empty()) << system.log.front();
  }
}

TEST(LocateProgramFiles, APortableProgramNeitherLooksForNorMakesTheUsersFolder) {
  // Without a home folder an installed program fails (below); a portable one
  // never asks for it, and nothing appears in the user's folders.
  FakeUserFolders system;
  system.folders.erase(kShared);
  // Asking for the user's folder would now throw, so a portable program gets through only by not
  // asking.
  system.noHome = true;
  for (const SettingsUser user : {SettingsUser::Launcher, SettingsUser::SettingsEditor}) {
    EXPECT_EQ(Locate(system, user, user == SettingsUser::Launcher ? kLauncher : kEditor).filesDirectory,
              "/opt/dl/");
  }
  EXPECT_EQ(system.lookups, 0);
  EXPECT_TRUE(system.log.empty()) << system.log.front();
  EXPECT_TRUE(system.files.empty());
}

TEST(LocateProgramFiles, InstalledBothProgramsResolveTheirFilesInTheUsersFolder) {
  FakeUserFolders system;
  system.folders.insert("/home/u/.config/dartlaunch");
  const ProgramFiles launcher = Locate(system, SettingsUser::Launcher, kLauncher);
  const ProgramFiles editor = Locate(system, SettingsUser::SettingsEditor, kEditor);
  struct Case {
    const char* what;
    // Refers to the launcher or editor result above, which outlives the table.
    const ProgramFiles& files;
    SettingsUser user;
    std::vector<std::string> arguments;
    const char* path;
  } cases[] = {
      {"launcher, no argument", launcher, SettingsUser::Launcher, {}, "/home/u/.config/dartlaunch/dartlaunch.ini"},
      {"launcher, a name", launcher, SettingsUser::Launcher, {"work.ini"}, "/home/u/.config/dartlaunch/work.ini"},
      {"launcher, a relative path", launcher, SettingsUser::Launcher, {"sub/w.ini"},
       "/home/u/.config/dartlaunch/sub/w.ini"},
      {"launcher, an absolute path", launcher, SettingsUser::Launcher, {"/etc/w.ini"}, "/etc/w.ini"},
      {"editor, no argument", editor, SettingsUser::SettingsEditor, {}, "/home/u/.config/dartlaunch/dartlaunch.ini"},
      {"editor, a name", editor, SettingsUser::SettingsEditor, {"work.ini"}, "/home/u/.config/dartlaunch/work.ini"},
      {"editor, an absolute path", editor, SettingsUser::SettingsEditor, {"/etc/w.ini"}, "/etc/w.ini"},
  };
  for (const Case& c : cases) {
    // Passes the located files instead of an executable path, so relative names are joined to the
    // user's folder, while absolute ones still stand as given.
    EXPECT_EQ(ResolveSettingsPath(c.user, c.files, c.arguments).path, c.path) << c.what;
  }
  // The entry list takes its name from the program, with .dat as the extension, and lies in the
  // user's folder too.
  EXPECT_EQ(launcher.OwnFile(".dat"), "/home/u/.config/dartlaunch/dartlaunch.dat");
  // Other programs of the installation still come from the program directory.
  EXPECT_EQ(launcher.ProgramDirectory(), "/opt/dl/");
  EXPECT_TRUE(system.log.empty()) << "an existing folder was changed: " << system.log.front();
}

TEST(LocateProgramFiles, AnExistingFolderIsNeverTouchedEvenWithoutFiles) {
  // The folder's existence decides, not its content: an empty one is left empty, so seed files a
  // user has deleted don't come back.
  for (const bool withFiles : {false, true}) {
    FakeUserFolders system;
    system.folders.insert("/home/u/.config/dartlaunch");
    if (withFiles) system.files["/home/u/.config/dartlaunch/dartlaunch.dat"] = "mine=/x\n";
    EXPECT_EQ(Locate(system).filesDirectory, kUserFolder);
    EXPECT_TRUE(system.log.empty()) << system.log.front();
  }
}

TEST(LocateProgramFiles, FirstStartMakesTheFolderWholeUnderATemporaryNameAndSeedsIt) {
  struct Case {
    SettingsUser user;
    const char* executable;
    // The launcher's files are named after its executable, so one called dl gets dl.ini and
    // dl.dat. The editor uses the launcher's usual names instead of its own.
    const char* settingsName;
    const char* listName;
  } cases[] = {
      {SettingsUser::Launcher, kLauncher, "dartlaunch.ini", "dartlaunch.dat"},
      {SettingsUser::Launcher, "/opt/dl/dl", "dl.ini", "dl.dat"},
      // The editor started first makes the launcher's files.
      {SettingsUser::SettingsEditor, kEditor, "dartlaunch.ini", "dartlaunch.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable);
    FakeUserFolders system;
    EXPECT_EQ(Locate(system, c.user, c.executable).filesDirectory, kUserFolder);
    const std::string temporary = "/home/u/.config/dartlaunch.new-tmp1";
    // The whole log is compared, so order and extra steps count. Both files are written under the
    // temporary name and the rename comes last; otherwise another start could find the final
    // folder with files still to come.
    EXPECT_EQ(system.log, (std::vector<std::string>{
                              "mkdir -p /home/u/.config",
                              "mkdtemp " + temporary,
                              "write " + temporary + kSep + c.settingsName,
                              "write " + temporary + kSep + c.listName,
                              "rename " + temporary + " /home/u/.config/dartlaunch",
                          }));
    // Reading under the final name shows that the files moved with the folder. The at() call
    // throws when the file is missing.
    EXPECT_EQ(system.files.at("/home/u/.config/dartlaunch" + kSep + c.settingsName),
              SeedSettingsText());
    EXPECT_EQ(system.files.at("/home/u/.config/dartlaunch" + kSep + c.listName),
              "home=/home/u\ndesktop=/home/u/Schreibtisch\n");
  }
}

TEST(LocateProgramFiles, WhenAnotherStartMadeTheFolderMeanwhileThatOneIsUsed) {
  FakeUserFolders system;
  // The user's folder is absent when the lookup begins and appears during the rename, which then
  // returns false.
  system.madeMeanwhile = true;
  EXPECT_EQ(Locate(system).filesDirectory, kUserFolder);
  // Losing the race is no error, but the temporary folder must still be removed, and nothing may
  // follow that step.
  EXPECT_EQ(system.log.back(), "rm -r /home/u/.config/dartlaunch.new-tmp1");
  EXPECT_FALSE(system.Exists("/home/u/.config/dartlaunch.new-tmp1"));
}

TEST(LocateProgramFiles, AFolderThatCannotBeMadeIsReportedWithPathAndReasonAndLeavesNothing) {
  const std::string folder = kUserFolder;
  const std::string temporary = "/home/u/.config/dartlaunch.new-tmp1";
  struct Case {
    const char* what;
    void (*breakIt)(FakeUserFolders&);
    // The path that failed and the system's text for the error. The text comes from
    // generic_category because its wording differs between systems.
    std::string reason;
  } cases[] = {
      {"folder above", [](FakeUserFolders& s) { s.failCreate = "/home/u/.config"; },
       "/home/u/.config: " + std::generic_category().message(EACCES)},
      {"temporary folder", [](FakeUserFolders& s) { s.failTemporary = true; },
       "/home/u/.config/dartlaunch.new-XXXXXX: " + std::generic_category().message(EROFS)},
      {"settings file", [](FakeUserFolders& s) { s.failWrite = "/home/u/.config/dartlaunch.new-tmp1" + kSep + "dartlaunch.ini"; },
       temporary + kSep + "dartlaunch.ini: " + std::generic_category().message(ENOSPC)},
      {"entry list", [](FakeUserFolders& s) { s.failWrite = "/home/u/.config/dartlaunch.new-tmp1" + kSep + "dartlaunch.dat"; },
       temporary + kSep + "dartlaunch.dat: " + std::generic_category().message(ENOSPC)},
      {"rename", [](FakeUserFolders& s) { s.failRename = true; },
       "/home/u/.config/dartlaunch: " + std::generic_category().message(EXDEV)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeUserFolders system;
    c.breakIt(system);
    try {
      Locate(system);
      // Records the failure without leaving the test, so the checks for leftovers and the
      // remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const UserFilesError& error) {
      EXPECT_EQ(std::string(error.what()), UserFolderFailedMessage(folder, c.reason, Utf8()));
    }
    EXPECT_FALSE(system.Exists("/home/u/.config/dartlaunch"));
    EXPECT_FALSE(system.Exists(temporary));
    // The fake starts without files, so any entry is a leftover. When the entry list fails, the
    // settings file has already been written and must have been removed with its folder.
    for (const auto& [path, content] : system.files) ADD_FAILURE() << "left behind: " << path;
  }
}

TEST(LocateProgramFiles, NoHomeFolderIsReported) {
  FakeUserFolders system;
  system.noHome = true;
  try {
    Locate(system);
    FAIL() << "no error";
  } catch (const UserFilesError& error) {
    // Without a home folder there is no real path to show, so the message names the folder with
    // "~".
    EXPECT_EQ(std::string(error.what()),
              UserFolderFailedMessage("~/.config/dartlaunch/", "no home folder", Utf8()));
  }
  EXPECT_TRUE(system.log.empty());
}

TEST(UserFolderFailedMessage, NamesTheFolderThenTheReasonOnItsOwnLine) {
  EXPECT_EQ(UserFolderFailedMessage("/h/.config/dartlaunch/", "/h/.config: Permission denied", Utf8()),
            "設定フォルダ /h/.config/dartlaunch/ を作成できません。\n/h/.config: Permission denied");
  const CodePage cp932("CP932");
  // With an empty reason the message ends after its first line, without a line break. The folder
  // and the sentence come out in the code page that was passed in.
  EXPECT_EQ(UserFolderFailedMessage("/x/", "", cp932),
            cp932.FromUtf8("設定フォルダ /x/ を作成できません。"));
}

TEST(SeedFiles, TheSettingsStartTheDesktopsProgramAndTheListHasOneLinePerPlace) {
  EXPECT_EQ(SeedSettingsText(),
            "[Path]\n"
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
            "downcount=8\n");
  // Each place gives a line of name, "=" and path, ended by a line feed; no places give an empty
  // text rather than an empty line.
  EXPECT_EQ(SeedEntryListText({{"home", "/home/ユーザー"}, {"music", "/home/ユーザー/Musik"}}),
            "home=/home/ユーザー\nmusic=/home/ユーザー/Musik\n");
  EXPECT_EQ(SeedEntryListText({}), "");
}

}  // namespace
}  // namespace dartlaunch
