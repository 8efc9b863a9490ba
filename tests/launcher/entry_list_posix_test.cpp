// Loading an entry list from what only POSIX systems have: FIFOs and devices.
#include "launcher/entry_list.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <system_error>

#include "platform/file_system_calls_posix.h"
#include "platform/files.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

const CodePage& Utf8() {
  static const CodePage codePage("UTF-8");
  return codePage;
}

// A FIFO would block the load for good and an endless device would be read
// until memory runs out; both are refused at once, as is anything else that
// is not a regular file. Each load runs in a child process killed after a
// while, so that a load that blocks fails the test instead of hanging it.
TEST(EntryListLoad, RefusesWhatIsNotARegularFile) {
  test::TempDir dir;
  const std::string fifo = dir.File("list.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(10);
      try {
        EntryList::Load(path, Utf8());
        ::_exit(1);
      } catch (const std::system_error& e) {
        const bool named = std::string(e.what()).find(path) != std::string::npos;
        ::_exit(e.code() == platform::NotARegularFile() && named ? 0 : 2);
      } catch (...) {
        ::_exit(3);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << path << ": " << (WIFEXITED(status) ? "exit " : "signal ")
        << (WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
  }
}

// A list larger than one read returns (over 2 GiB on Linux) keeps every
// line, and the last line's value is whole: reads here return a few KB each.
TEST(EntryListLoad, KeepsEveryLineWhenReadsReturnLessThanTheFile) {
  test::TempDir dir;
  std::string text;
  constexpr int kLines = 20000;
  for (int line = 1; line <= kLines; ++line) {
    text += "site" + std::to_string(line) + "=https://wikipedia.example.org/fitness/" +
            std::to_string(line) + "\n";
  }
  const std::string path = dir.Write("list.dat", text);
  const auto system = platform::SystemFileSystemCalls();
  platform::FileSystemCalls calls = system;
  calls.read = [system](int fd, void* data, size_t size) {
    return system.read(fd, data, std::min<size_t>(size, 5000));
  };
  platform::ScopedFileSystemCalls shortReads(calls);
  const EntryList list = EntryList::Load(path, Utf8());
  ASSERT_EQ(list.Count(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(list.ValueOf("site20000"), "https://wikipedia.example.org/fitness/20000");
}

// An edit in place that keeps the size, with the modification time put back,
// leaves the file's stamp as it was: the line at the noted place is checked
// for its name, and a file whose lines moved is read as it is now.
TEST(EntryListLoad, AnEditTheStampMissesIsFoundByTheName) {
  struct Case {
    const char* what;
    const char* now;  // in place of "a=1\nmail=/var/mail\n", as many bytes
    const char* value;
  } cases[] = {
      {"lines swapped", "mail=/var/mail\na=1\n", "/var/mail"},
      {"lines swapped, value changed", "mail=/var/post\na=1\n", "/var/post"},
      {"the name changed", "a=1\nmost=/var/mail\n", ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.Write("list.dat", "a=1\nmail=/var/mail\n");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const EntryList list = EntryList::Load(path, Utf8());
    {
      FILE* file = std::fopen(path.c_str(), "r+");
      ASSERT_NE(file, nullptr);
      ASSERT_GE(std::fputs(c.now, file), 0);
      ASSERT_EQ(std::fclose(file), 0);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(list.ValueOf("mail"), c.value) << c.what;
  }
}

}  // namespace
}  // namespace dartlaunch
