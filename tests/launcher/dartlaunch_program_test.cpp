// The real dartlaunch program, copied into a temporary directory with its
// files and run under the offscreen platform: start-up failures end to end.
// Messages reach the file named by DARTLAUNCH_MESSAGE_LOG instead of a box
// that would wait for a user; the settings editor beside the copy is the
// argv recorder, so what the launcher starts is recorded.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/user_files.h"
#include "launcher/messages.h"
#include "tests/support/recording.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace dartlaunch {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Runs `program` with `arguments` and waits for it to end; its exit status,
// or -1 when it did not end within the time limit (it is then killed).
int RunToEnd(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, pointers.data(), environ) != 0) {
    return -2;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

class LauncherProgram : public ::testing::Test {
 protected:
  LauncherProgram()
      : platform_("QT_QPA_PLATFORM", "offscreen"),
        log_(kMessageLog, dir_.File("messages.log")),
        record_(test::kRecordVariable, dir_.File("started.rec")),
        // An installed copy's user's folder is here; a copy of its own never
        // makes it.
        configHome_("XDG_CONFIG_HOME", dir_.File("config")) {
    launcher_ = dir_.File("dartlaunch");
    std::filesystem::copy_file(DARTLAUNCH_EXECUTABLE, launcher_);
    // Whatever the launcher starts as its settings editor records itself.
    std::filesystem::copy_file(test::ArgvRecorderPath(), dir_.File("dartlaunchopt"));
  }

  // The program as installing lays it out: usr/bin/dartlaunch beside the
  // recorder as its settings editor, and usr/share/dartlaunch/. Returns the
  // installed launcher.
  std::string Install() const {
    std::filesystem::create_directories(dir_.File("usr/bin"));
    std::filesystem::create_directories(dir_.File("usr/share/dartlaunch"));
    std::filesystem::copy_file(DARTLAUNCH_EXECUTABLE, dir_.File("usr/bin/dartlaunch"));
    std::filesystem::copy_file(test::ArgvRecorderPath(), dir_.File("usr/bin/dartlaunchopt"));
    return dir_.File("usr/bin/dartlaunch");
  }

  std::string Messages() const {
    return std::filesystem::exists(dir_.File("messages.log")) ? dir_.Read("messages.log")
                                                               : std::string();
  }
  bool SomethingStarted() const { return std::filesystem::exists(dir_.File("started.rec")); }

  static constexpr char kMessageLog[] = "DARTLAUNCH_MESSAGE_LOG";
  TempDir dir_;
  ScopedEnv platform_;
  ScopedEnv log_;
  ScopedEnv record_;
  ScopedEnv configHome_;
  std::string launcher_;
};

TEST_F(LauncherProgram, MissingEntryListIsReportedAndNothingIsStartedOrWritten) {
  const std::string settings = "[Path]\napp_path=" + dir_.File("dartlaunchopt") +
                               " %P\n[Pos]\nWidth=$140\nTop=0x64\nLeft=7\n";
  dir_.Write("dartlaunch.ini", settings);
  EXPECT_EQ(RunToEnd(launcher_, {}), 0);
  EXPECT_EQ(Messages(), EntryListMissingMessage() + "\n");
  EXPECT_EQ(dir_.Read("dartlaunch.ini"), settings);
  EXPECT_FALSE(SomethingStarted());
}

TEST_F(LauncherProgram, EmptyAppPathIsReportedAndNothingIsWritten) {
  const std::string settings = "[Path]\napp_path=\n[Pos]\nWidth=300\n";
  dir_.Write("dartlaunch.ini", settings);
  dir_.Write("dartlaunch.dat", "mail=/var/mail\n");
  EXPECT_EQ(RunToEnd(launcher_, {}), 0);
  EXPECT_EQ(Messages(), AppPathMissingMessage() + "\n");
  EXPECT_EQ(dir_.Read("dartlaunch.ini"), settings);
  EXPECT_FALSE(SomethingStarted());
}

TEST_F(LauncherProgram, MissingSettingsFileStartsTheSettingsEditorWithoutArguments) {
  dir_.Write("dartlaunch.ini", "");  // beside the program: portable
  dir_.Write("dartlaunch.dat", "mail=/var/mail\n");
  EXPECT_EQ(RunToEnd(launcher_, {"work.ini"}), 0);
  EXPECT_EQ(Messages(), SettingsMissingMessage(dir_.File("work.ini")) + "\n");
  const auto recording = test::WaitForRecording(dir_.File("started.rec"));
  ASSERT_TRUE(recording.has_value());
  EXPECT_EQ(recording->argv, std::vector<std::string>{dir_.File("dartlaunchopt")});
  EXPECT_FALSE(std::filesystem::exists(dir_.File("work.ini")));
}

TEST_F(LauncherProgram, StartedThroughALinkFindsItsFilesBesideTheRealProgram) {
  TempDir elsewhere;
  const std::string link = elsewhere.File("dl");
  ASSERT_EQ(symlink(launcher_.c_str(), link.c_str()), 0);
  dir_.Write("dartlaunch.ini", "");
  EXPECT_EQ(RunToEnd(link, {"work.ini"}), 0);
  EXPECT_EQ(Messages(), SettingsMissingMessage(dir_.File("work.ini")) + "\n");
  const auto recording = test::WaitForRecording(dir_.File("started.rec"));
  ASSERT_TRUE(recording.has_value());
  EXPECT_EQ(recording->argv, std::vector<std::string>{dir_.File("dartlaunchopt")});
  EXPECT_FALSE(std::filesystem::exists(dir_.File("config")));
}

std::vector<std::string> Listing(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    names.push_back(entry.path().lexically_relative(directory).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(LauncherProgram, ACopyWithoutItsSettingsFileNamesTheOneBesideItAndMakesNoUserFolder) {
  dir_.Write("dartlaunch.dat", "mail=/var/mail\n");
  EXPECT_EQ(RunToEnd(launcher_, {}), 0);
  EXPECT_EQ(Messages(), SettingsMissingMessage(dir_.File("dartlaunch.ini")) + "\n");
  const auto recording = test::WaitForRecording(dir_.File("started.rec"));
  ASSERT_TRUE(recording.has_value());
  EXPECT_EQ(recording->argv, std::vector<std::string>{dir_.File("dartlaunchopt")});
  EXPECT_FALSE(std::filesystem::exists(dir_.File("config")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("dartlaunch.ini")));
}

TEST_F(LauncherProgram, AnExistingUserFolderIsUsedAsItIsAndTheEditorComesFromTheProgram) {
  // Installed, no settings file beside the program: the user's folder holds
  // the files. It exists without one, so the launcher reports it and starts
  // the editor.
  const std::string installed = Install();
  std::filesystem::create_directories(dir_.File("config/dartlaunch"));
  EXPECT_EQ(RunToEnd(installed, {}), 0);
  EXPECT_EQ(Messages(), SettingsMissingMessage(dir_.File("config/dartlaunch/dartlaunch.ini")) + "\n");
  const auto recording = test::WaitForRecording(dir_.File("started.rec"));
  ASSERT_TRUE(recording.has_value());
  EXPECT_EQ(recording->argv, std::vector<std::string>{dir_.File("usr/bin/dartlaunchopt")});
  EXPECT_TRUE(std::filesystem::is_empty(dir_.File("config/dartlaunch"))) << "the folder was seeded";
}

TEST_F(LauncherProgram, AUserFolderThatCannotBeMadeIsReportedAndNothingIsWritten) {
  const std::string installed = Install();
  dir_.Write("config", "a file where the configuration folder should be");
  const std::vector<std::string> before = Listing(dir_.Path());
  EXPECT_EQ(RunToEnd(installed, {}), 1);
  EXPECT_EQ(Messages(), UserFolderFailedMessage(dir_.File("config/dartlaunch/"),
                                                dir_.File("config") + ": " + std::strerror(ENOTDIR)) +
                            "\n");
  std::vector<std::string> after = Listing(dir_.Path());
  after.erase(std::remove(after.begin(), after.end(), "messages.log"), after.end());
  EXPECT_EQ(after, before);
  EXPECT_FALSE(SomethingStarted());
}

}  // namespace
}  // namespace dartlaunch
