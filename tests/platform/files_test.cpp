#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "tests/support/temp_dir.h"

namespace dartlaunch::platform {
namespace {

using test::ReadFileOrFail;
using test::TempDir;

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Names in a directory (sorted), to see that no temporary file is left behind.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a child process as the unprivileged user "nobody" (when the
// tests run as root; otherwise as the current user) and returns its exit code.
int RunUnprivileged(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST(FileExists, IsTrueForRegularFilesAndLinksToThem) {
  TempDir dir;
  dir.Write("plain.ini", "x");
  std::filesystem::create_directory(dir.File("folder"));
  std::filesystem::create_symlink("plain.ini", dir.File("link.ini"));
  std::filesystem::create_symlink("missing.ini", dir.File("dangling.ini"));
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {
      {"plain.ini", true},  {"link.ini", true},          {"missing.ini", false},
      {"folder", false},    {"dangling.ini", false},     {"plain.ini/below", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(dir.File(c.name)), c.exists) << c.name;
}

TEST(ReadWholeFile, ReturnsEveryByteOrNothingForAMissingFile) {
  TempDir dir;
  const std::string bytes = std::string("a\0b\r\n", 5) + "last line without end\xEF\xBB\xBF";
  EXPECT_EQ(ReadWholeFile(dir.Write("bytes.ini", bytes)), bytes);
  EXPECT_EQ(ReadWholeFile(dir.Write("empty.ini", "")), std::string());
  std::string large(3 * 1024 * 1024 + 17, 'x');
  large.back() = 'y';
  EXPECT_EQ(ReadWholeFile(dir.Write("large.ini", large)), large);

  EXPECT_EQ(ReadWholeFile(dir.File("missing.ini")), std::nullopt);
  EXPECT_EQ(ReadWholeFile(dir.File("bytes.ini/below.ini")), std::nullopt);
}

TEST(ReadWholeFile, AFileThatCannotBeReadThrowsWithItsPath) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.ini"));
  try {
    ReadWholeFile(dir.File("folder.ini"));
    FAIL() << "reading a directory succeeded";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::is_a_directory);
    EXPECT_NE(std::string(error.what()).find(dir.File("folder.ini")), std::string::npos)
        << error.what();
  }
}

TEST(ReplaceFileContent, ReplacesTheContentAndKeepsThePermissionBits) {
  TempDir dir;
  for (mode_t mode : {0600, 0640, 0644, 0755, 0604}) {
    const std::string path = dir.Write("app.ini", "old content\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ReplaceFileContent(path, "new\r\ncontent");
    EXPECT_EQ(ReadFileOrFail(path), "new\r\ncontent");
    EXPECT_EQ(ModeOf(path), mode) << std::oct << mode;
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"app.ini"}) << "temporary file left";
  }
}

TEST(ReplaceFileContent, CreatesAMissingFileWithTheUmasksMode) {
  TempDir dir;
  const mode_t previous = ::umask(027);
  ReplaceFileContent(dir.File("new.ini"), "[Pos]\nWidth=300\n");
  ::umask(previous);
  EXPECT_EQ(ReadFileOrFail(dir.File("new.ini")), "[Pos]\nWidth=300\n");
  EXPECT_EQ(ModeOf(dir.File("new.ini")), 0640u);
}

TEST(ReplaceFileContent, ThroughASymbolicLinkReplacesTheLinksTarget) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  const std::string target = dir.Write("real/app.ini", "old");
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  std::filesystem::create_symlink("real/app.ini", dir.File("app.ini"));
  std::filesystem::create_symlink(dir.File("app.ini"), dir.File("chain.ini"));  // link to a link

  ReplaceFileContent(dir.File("chain.ini"), "new");

  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("app.ini")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("chain.ini")));
  EXPECT_EQ(ReadFileOrFail(target), "new");
  EXPECT_EQ(ModeOf(target), 0604u);
  EXPECT_EQ(Names(dir.File("real")), std::vector<std::string>{"app.ini"});
}

TEST(ReplaceFileContent, ALinkToAMissingFileCreatesItsTarget) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  std::filesystem::create_symlink("real/later.ini", dir.File("app.ini"));
  ReplaceFileContent(dir.File("app.ini"), "created");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("app.ini")));
  EXPECT_EQ(ReadFileOrFail(dir.File("real/later.ini")), "created");
}

TEST(ReplaceFileContent, APathNoOneCanCreateThrowsWithThePathAndTheReason) {
  TempDir dir;
  dir.Write("file.txt", "a regular file");
  const std::string path = dir.File("file.txt/x.ini");
  try {
    ReplaceFileContent(path, "never written");
    FAIL() << "writing under a regular file succeeded";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::not_a_directory);
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
  EXPECT_EQ(dir.Read("file.txt"), "a regular file");
}

// A directory no one but root may write to, so that no temporary file can be
// made in it, holding one file writable by everybody and one by root alone.
class ReadOnlyDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
    std::filesystem::create_directory(dir_.File("locked"));
    writable_ = dir_.Write("locked/writable.ini", "old content that is longer\n");
    readOnly_ = dir_.Write("locked/read-only.ini", "untouched\n");
    ASSERT_EQ(::chmod(writable_.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(readOnly_.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir_.File("locked").c_str(), 0555), 0);
  }
  void TearDown() override { ::chmod(dir_.File("locked").c_str(), 0755); }

  TempDir dir_;
  std::string writable_;
  std::string readOnly_;
};

TEST_F(ReadOnlyDirectory, AWritableFileIsRewrittenInPlace) {
  const std::string path = writable_;
  EXPECT_EQ(RunUnprivileged([&] {
              try {
                ReplaceFileContent(path, "new\n");
                return 0;
              } catch (const std::system_error&) {
                return 1;
              }
            }),
            0);
  EXPECT_EQ(ReadFileOrFail(writable_), "new\n");
  EXPECT_EQ(ModeOf(writable_), 0666u);
}

TEST_F(ReadOnlyDirectory, AFileThatCannotBeWrittenEitherStaysUntouched) {
  const std::string path = readOnly_;
  EXPECT_EQ(RunUnprivileged([&] {
              try {
                ReplaceFileContent(path, "new\n");
                return 0;
              } catch (const std::system_error& error) {
                const bool named = std::string(error.what()).find(path) != std::string::npos;
                return error.code() == std::errc::permission_denied && named ? 2 : 3;
              }
            }),
            2);
  EXPECT_EQ(ReadFileOrFail(readOnly_), "untouched\n");
  EXPECT_EQ(Names(dir_.File("locked")),
            (std::vector<std::string>{"read-only.ini", "writable.ini"}));
}

// A writer killed at any moment leaves the old content or the new one, never a
// mixture, a truncated or an empty file.
TEST(ReplaceFileContent, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewContent) {
  TempDir dir;
  // Different sizes and bytes, so that a torn or truncated file is told apart.
  std::string first(96 * 1024, 'a');
  std::string second(224 * 1024, 'b');
  for (std::size_t i = 0; i < first.size(); i += 1000) first[i] = '\n';
  const std::string path = dir.Write("app.ini", first);

  // Kill moments spread over about three writes' time (at most a few
  // milliseconds, so that the test stays short on a slow disk).
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) ReplaceFileContent(path, i % 2 == 0 ? second : first);
  const auto writeTime = (std::chrono::steady_clock::now() - started) / 4;
  const long spreadMicros = std::clamp<long>(
      static_cast<long>(
          std::chrono::duration_cast<std::chrono::microseconds>(writeTime).count() * 3),
      500, 5000);

  std::mt19937 random(20240601);
  std::uniform_int_distribution<long> delay(0, spreadMicros);
  int killedMidWrite = 0;
  for (int iteration = 0; iteration < 200; ++iteration) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      for (unsigned n = 0;; ++n) {
        try {
          ReplaceFileContent(path, n % 2 == 0 ? second : first);
        } catch (...) {
          ::_exit(1);
        }
      }
    }
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";

    const std::string now = ReadFileOrFail(path);
    ASSERT_TRUE(now == first || now == second)
        << "iteration " << iteration << ": torn file of " << now.size() << " bytes";
    // A writer killed between creating its temporary file and renaming it
    // leaves that file behind: count such kills, then clear them away.
    bool leftTemporary = false;
    for (const std::string& name : Names(dir.Path())) {
      if (name == "app.ini") continue;
      leftTemporary = true;
      std::filesystem::remove(dir.File(name));
    }
    if (leftTemporary) ++killedMidWrite;
  }
  // The kills did land while a replacement was under way.
  EXPECT_GT(killedMidWrite, 0);
}

}  // namespace
}  // namespace dartlaunch::platform
