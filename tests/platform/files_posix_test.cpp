// File access as only POSIX systems have it: permission bits, the umask,
// symbolic links, unwritable directories, writers killed part-way.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "platform/file_system_calls_posix.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch::platform {
namespace {

using test::Names;
using test::ReadFileOrFail;
using test::TempDir;

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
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

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

// Runs `body` in a child process that is killed after `seconds`, so that a
// call that would block or run away fails the test instead of hanging it.
// Returns the child's exit code, or 200 + the signal that ended it.
int RunWithin(unsigned seconds, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(seconds);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

// The error number ReplaceFileContent throws for `path` (0 when it succeeds;
// -1 for an error that does not name the path).
int ReplaceErrno(const std::string& path, std::string_view content) {
  try {
    ReplaceFileContent(path, content);
    return 0;
  } catch (const std::system_error& error) {
    if (std::string(error.what()).find(path) == std::string::npos) return -1;
    return error.code().value();
  }
}

TEST(FileExists, IsTrueForLinksToRegularFilesOnly) {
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

TEST(ReadWholeFile, ADirectoryIsReportedAsSuch) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.ini"));
  try {
    ReadWholeFile(dir.File("folder.ini"));
    FAIL() << "reading a directory succeeded";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::is_a_directory);
  }
}

// A FIFO would block the open or the read for good, and a device like
// /dev/zero would be read until memory runs out.
TEST(ReadWholeFile, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  const std::string fifo = dir.File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    EXPECT_EQ(RunWithin(10,
                        [&] {
                          try {
                            ReadWholeFileToBuffer(path);
                            return 1;
                          } catch (const std::system_error& error) {
                            const bool named = std::string(error.what()).find(path) != std::string::npos;
                            return error.code() == NotARegularFile() && named ? 0 : 2;
                          }
                        }),
              0)
        << path;
  }
  EXPECT_EQ(NotARegularFile().message(), "Not a regular file");
}

// Linux returns at most 0x7ffff000 bytes per read(), so a file over 2 GiB
// always comes in more than one read, and a read may return less than asked
// for at any time (a signal, a network file system). The whole file is read
// whatever the reads return; tests shrink the largest read to a few bytes.
TEST(ReadWholeFile, ReadsOnUntilTheEndWhenReadsReturnLessThanAskedFor) {
  TempDir dir;
  std::string content;
  for (int line = 1; content.size() < 200000; ++line) {
    content += "https://wikipedia.example.org/fitness/" + std::to_string(line) + "\n";
  }
  const std::string path = dir.Write("long.dat", content);
  const auto system = SystemFileSystemCalls();
  struct Case {
    const char* name;
    std::function<ssize_t(int, void*, size_t)> read;
  } cases[] = {
      {"at most 4093 bytes", [system](int fd, void* data, size_t size) {
         return system.read(fd, data, std::min<size_t>(size, 4093));
       }},
      {"one byte", [system](int fd, void* data, size_t) { return system.read(fd, data, 1); }},
      {"every other read interrupted",
       [system, interrupted = std::make_shared<bool>(false)](int fd, void* data, size_t size) -> ssize_t {
         *interrupted = !*interrupted;
         if (*interrupted) {
           errno = EINTR;
           return -1;
         }
         return system.read(fd, data, std::min<size_t>(size, 65536));
       }},
  };
  for (const Case& c : cases) {
    FileSystemCalls calls = SystemFileSystemCalls();
    calls.read = c.read;
    ScopedFileSystemCalls shortReads(calls);
    const std::optional<LargeBuffer> read = ReadWholeFileToBuffer(path);
    ASSERT_TRUE(read.has_value()) << c.name;
    ASSERT_EQ(read->size(), content.size()) << c.name;
    EXPECT_EQ(std::string_view(read->data(), read->size()), content) << c.name;
    EXPECT_EQ(read->data()[read->size()], '\0') << c.name;
  }
}

// A read that fails after part of the file came in is an error naming the
// file, never a shorter file.
TEST(ReadWholeFile, AReadThatFailsPartWayThrowsWithThePathAndTheReason) {
  TempDir dir;
  const std::string path = dir.Write("broken.dat", std::string(100000, 'x'));
  const auto system = SystemFileSystemCalls();
  FileSystemCalls calls = system;
  calls.read = [system, count = std::make_shared<int>(0)](int fd, void* data, size_t size) -> ssize_t {
    if ((*count)++ < 2) return system.read(fd, data, std::min<size_t>(size, 1000));
    errno = EIO;
    return -1;
  };
  ScopedFileSystemCalls failing(calls);
  try {
    ReadWholeFileToBuffer(path);
    FAIL() << "a failed read went unnoticed";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EIO);
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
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

TEST(ReplaceFileContent, UnderARegularFileTheReasonIsNotADirectory) {
  TempDir dir;
  dir.Write("file.txt", "a regular file");
  try {
    ReplaceFileContent(dir.File("file.txt/x.ini"), "never written");
    FAIL() << "writing under a regular file succeeded";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::not_a_directory);
  }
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

// A disk that is full beyond the file's current size: writes within the old
// size succeed, reserving or writing past it fails with ENOSPC.
FileSystemCalls FullDiskCalls(off_t room) {
  FileSystemCalls calls = SystemFileSystemCalls();
  const auto system = SystemFileSystemCalls();
  calls.allocate = [room, system](int fd, off_t offset, off_t length) {
    return offset + length > room ? ENOSPC : system.allocate(fd, offset, length);
  };
  calls.writeAt = [room, system](int fd, const void* data, size_t size, off_t offset) -> ssize_t {
    if (offset >= room) {
      errno = ENOSPC;
      return -1;
    }
    return system.writeAt(fd, data, std::min<size_t>(size, static_cast<size_t>(room - offset)),
                          offset);
  };
  return calls;
}

TEST_F(ReadOnlyDirectory, AFullDiskLeavesTheFileInPlaceWholeAndUnchanged) {
  const std::string path = writable_;
  const std::string before = ReadFileOrFail(path);
  const std::string longer = "[Pos]\nWidth=300\n" + std::string(8192, 'x') + "\n";
  EXPECT_EQ(RunUnprivileged([&] {
              ScopedFileSystemCalls full(FullDiskCalls(static_cast<off_t>(before.size())));
              return ReplaceErrno(path, longer);
            }),
            ENOSPC);
  EXPECT_EQ(ReadFileOrFail(writable_), before);
  EXPECT_EQ(Names(dir_.File("locked")),
            (std::vector<std::string>{"read-only.ini", "writable.ini"}));

  // With room enough, the same save grows the file in place.
  EXPECT_EQ(RunUnprivileged([&] { return ReplaceErrno(path, longer); }), 0);
  EXPECT_EQ(ReadFileOrFail(writable_), longer);
}

TEST_F(ReadOnlyDirectory, AWriteThatFailsPartWayInPlacePutsTheOldContentBack) {
  const std::string path = writable_;
  const std::string before = ReadFileOrFail(path);
  for (const std::string& content : {std::string("short\n"), std::string(5000, 'n')}) {
    EXPECT_EQ(RunUnprivileged([&] {
                // The first write stores part of the content, the second fails
                // as a failing disk would; later writes work again.
                FileSystemCalls calls = SystemFileSystemCalls();
                const auto system = SystemFileSystemCalls();
                auto count = std::make_shared<int>(0);
                calls.writeAt = [count, system](int fd, const void* data, size_t size,
                                                off_t offset) -> ssize_t {
                  switch ((*count)++) {
                    case 0:
                      return system.writeAt(fd, data, std::max<size_t>(size / 2, 1), offset);
                    case 1:
                      errno = EIO;
                      return -1;
                    default:
                      return system.writeAt(fd, data, size, offset);
                  }
                };
                ScopedFileSystemCalls failing(calls);
                return ReplaceErrno(path, content);
              }),
              EIO)
        << content.size();
    EXPECT_EQ(ReadFileOrFail(writable_), before) << content.size();
  }
}

// A file without any write permission bit is read-only, for its owner and for
// root alike; a file its permission bits do not let this user write is
// refused even where the directory would let a new file be renamed over it.
TEST(ReplaceFileContent, AReadOnlyFileIsRefusedAndKept) {
  TempDir dir;
  for (mode_t mode : {0444, 0400, 0555, 0000}) {
    const std::string path = dir.Write("app.ini", "[Pos]\nWidth=300\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const ino_t inode = InodeOf(path);
    EXPECT_EQ(ReplaceErrno(path, "new"), EACCES) << std::oct << mode;
    EXPECT_EQ(ReadFileOrFail(path), "[Pos]\nWidth=300\n") << std::oct << mode;
    EXPECT_EQ(InodeOf(path), inode) << std::oct << mode;
    EXPECT_EQ(ModeOf(path), mode);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"app.ini"});
    ::chmod(path.c_str(), 0600);
  }

  // Owned by root, writable by root alone, in a directory everybody may write
  // (as root only: these need another user).
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  const std::string path = dir.Write("app.ini", "[Pos]\nWidth=300\n");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  if (::geteuid() != 0) return;
  EXPECT_EQ(RunUnprivileged([&] { return ReplaceErrno(path, "new"); }), EACCES);
  EXPECT_EQ(ReadFileOrFail(path), "[Pos]\nWidth=300\n");
  // Root may write a file that its owner may write.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  EXPECT_EQ(ReplaceErrno(path, "new"), 0);
  EXPECT_EQ(ReadFileOrFail(path), "new");
}

TEST(ReplaceFileContent, AHardLinkedFileIsRewrittenInPlaceSoBothNamesSeeIt) {
  TempDir dir;
  const std::string path = dir.Write("app.ini", "old content\n");
  ASSERT_EQ(::link(path.c_str(), dir.File("other.ini").c_str()), 0);
  const ino_t inode = InodeOf(path);
  ReplaceFileContent(path, "new content, longer than the old\n");
  EXPECT_EQ(ReadFileOrFail(dir.File("other.ini")), "new content, longer than the old\n");
  EXPECT_EQ(InodeOf(path), inode);
  ReplaceFileContent(path, "short\n");
  EXPECT_EQ(ReadFileOrFail(dir.File("other.ini")), "short\n");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"app.ini", "other.ini"}));
}

// A member of the file's group saves it: the new file would belong to that
// member, so the file is rewritten in place and keeps its owner and group.
TEST(ReplaceFileContent, AnOwnerThatCannotBeKeptMakesTheSaveInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  const std::string path = dir.Write("app.ini", "[Pos]\nWidth=300\n");
  ASSERT_EQ(::chown(path.c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  const ino_t inode = InodeOf(path);
  EXPECT_EQ(RunUnprivileged([&] { return ReplaceErrno(path, "[Pos]\nWidth=640\n"); }), 0);
  EXPECT_EQ(ReadFileOrFail(path), "[Pos]\nWidth=640\n");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(info.st_ino, inode);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"app.ini"});

  // The same when changing the owner fails for any other reason.
  ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
  FileSystemCalls calls = SystemFileSystemCalls();
  calls.changeOwner = [](int, uid_t, gid_t) {
    errno = EPERM;
    return -1;
  };
  {
    ScopedFileSystemCalls refusing(calls);
    ReplaceFileContent(path, "kept owner\n");
  }
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(ReadFileOrFail(path), "kept owner\n");
  EXPECT_EQ(info.st_uid, 12345u);
  EXPECT_EQ(info.st_ino, inode);
}

// Temporary files of this file's own pattern that a killed writer left behind
// are removed by the next save once they are a minute old and this user's;
// nothing else is touched.
TEST(ReplaceFileContent, RemovesStaleTemporaryFilesOfItsOwnPattern) {
  TempDir dir;
  const std::string path = dir.Write("app.ini", "old");
  const auto age = [&](const std::string& name, int seconds) {
    const std::string file = dir.File(name);
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << name;
  };
  const char* const removed[] = {".app.ini.tmp-AbC123", ".app.ini.tmp-zzzzzz"};
  const char* const kept[] = {
      ".app.ini.tmp-Fresh1",    // younger than a minute: maybe a save under way
      ".app.ini.tmp-abc",       // not of the pattern
      ".app.ini.tmp-abc1234",   // not of the pattern
      ".app.ini.tmp-ab.123",    // not of the pattern
      ".other.ini.tmp-XyZ789",  // another file's
      "app.ini.tmp-XyZ789",     // not of the pattern
  };
  for (const char* name : removed) {
    dir.Write(name, "left behind");
    age(name, 120);
  }
  for (const char* name : kept) {
    dir.Write(name, "left behind");
    age(name, std::string(name) == ".app.ini.tmp-Fresh1" ? 10 : 120);
  }
  std::filesystem::create_directory(dir.File(".app.ini.tmp-Dir123"));
  age(".app.ini.tmp-Dir123", 120);
  if (::geteuid() == 0) {
    dir.Write(".app.ini.tmp-Other1", "another user's");
    ASSERT_EQ(::chown(dir.File(".app.ini.tmp-Other1").c_str(), 12345, 12345), 0);
    age(".app.ini.tmp-Other1", 120);
  }

  ReplaceFileContent(path, "new");

  EXPECT_EQ(ReadFileOrFail(path), "new");
  for (const char* name : removed) EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
  for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
  EXPECT_TRUE(std::filesystem::exists(dir.File(".app.ini.tmp-Dir123")));
  if (::geteuid() == 0) {
    EXPECT_TRUE(std::filesystem::exists(dir.File(".app.ini.tmp-Other1")));
  }
}

TEST(ReplaceLock, AMissingFileCarriesTheLockAndGoesAgainWhenNothingWasStored) {
  TempDir dir;
  const std::string missing = dir.File("missing.ini");
  {
    const ReplaceLock lock(missing, std::chrono::seconds(1));
    EXPECT_EQ(ReadFileOrFail(missing), "");
  }
  EXPECT_FALSE(std::filesystem::exists(missing));

  std::filesystem::create_symlink("real.ini", dir.File("link.ini"));
  {
    const ReplaceLock lock(dir.File("link.ini"), std::chrono::seconds(1));
    ReplaceFileContent(dir.File("link.ini"), "stored");
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
  EXPECT_EQ(ReadFileOrFail(dir.File("real.ini")), "stored");
}

TEST(ReplaceLock, GivesUpWhenAnotherHolderKeepsTheFile) {
  TempDir dir;
  const std::string path = dir.Write("held.ini", "content");
  const ReplaceLock holder(path, std::chrono::seconds(1));
  try {
    const ReplaceLock second(path, std::chrono::milliseconds(50));
    ADD_FAILURE() << "locked twice";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::timed_out);
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadFileOrFail(path), "content");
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
