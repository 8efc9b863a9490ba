// Saving the settings file as only POSIX systems have it: permission bits, LF
// line ends in a file that has none of its own,
// programs forked to save at once.
#include "common/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "common/text.h"
#include "tests/support/new_file_line_ends.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::TempDir;

TEST(SettingsFileWrite, AReadOnlyFileIsRefusedWithTheSystemsReason) {
  TempDir dir;
  const std::string path = dir.Write("read-only.ini", "[Pos]\nWidth=300\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  SettingsFile file(path);
  file.WriteInteger("Pos", "Width", 640);
  try {
    file.Commit();
    ADD_FAILURE() << "a read-only file was written";
  } catch (const SettingsWriteError& error) {
    EXPECT_EQ(error.reason(), std::generic_category().message(EACCES));
    EXPECT_EQ(std::string(error.what()), path + SourceText(" に書き込めません\n") + error.reason());
  }
  EXPECT_EQ(dir.Read("read-only.ini"), "[Pos]\nWidth=300\n");
}

// Two programs saving different keys of one file at the same moment, again
// and again: every save of each must be in the file afterwards.
TEST(SettingsFileCommit, SavesByTwoProgramsAtOnceLoseNothing) {
  TempDir dir;
  const std::string path = dir.Write("shared.ini", "[Pos]\nWidth=300\n");
  constexpr int kSaves = 150;
  std::vector<pid_t> writers;
  for (const char* prefix : {"launcher", "editor"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < kSaves; ++i) {
        try {
          SettingsFile file(path);
          file.WriteInteger(prefix, std::string(prefix) + std::to_string(i), i);
          file.WriteInteger("Pos", prefix, i);
          file.Commit();
        } catch (const std::exception&) {
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
    writers.push_back(child);
  }
  for (pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  const SettingsFile file(path);
  int lost = 0;
  for (const char* prefix : {"launcher", "editor"}) {
    for (int i = 0; i < kSaves; ++i) {
      if (file.ReadInteger(prefix, std::string(prefix) + std::to_string(i), -1) != i) ++lost;
    }
    EXPECT_EQ(file.ReadInteger("Pos", prefix, -1), kSaves - 1) << prefix;
  }
  EXPECT_EQ(lost, 0) << "saves lost of " << 2 * kSaves;
  EXPECT_EQ(file.ReadInteger("Pos", "Width", -1), 300);
}

// A file without line ends of its own gets those of the system's text files.
TEST(SettingsFileWrite, NewLinesOfAFileWithoutLineEndsEndInLf) { test::ExpectNewLinesEndAs("\n", "\r\n"); }

}  // namespace
}  // namespace dartlaunch
