// File access as only Windows has it: file attributes, sharing, names
// through the wide API.
#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch::platform {
namespace {

using test::Names;
using test::ReadFileOrFail;
using test::TempDir;

DWORD AttributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

TEST(Win32Files, AReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.Write("app.ini", "untouched\r\n");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    ReplaceFileContent(path, "new");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::permission_denied) << error.what();
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadFileOrFail(path), "untouched\r\n");
  EXPECT_NE(AttributesOf(path) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"app.ini"});
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Files, TheReplacedFileKeepsItsAttributes) {
  TempDir dir;
  const std::string path = dir.Write("app.ini", "old");
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_NE(AttributesOf(path) & FILE_ATTRIBUTE_HIDDEN, 0u) << "the file system keeps no attributes";
  ReplaceFileContent(path, "new");
  EXPECT_EQ(ReadFileOrFail(path), "new");
  EXPECT_NE(AttributesOf(path) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// Another program holding the file open without letting others write:
// the write is refused with the system's reason and changes nothing.
TEST(Win32Files, AFileLockedByAnotherProgramIsLeftAsItWas) {
  TempDir dir;
  const std::string path = dir.Write("app.ini", "old");
  HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  try {
    ReplaceFileContent(path, "new");
    ADD_FAILURE() << "a locked file was replaced";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    EXPECT_NE(error.code().message(), "");
  }
  CloseHandle(holder);
  EXPECT_EQ(ReadFileOrFail(path), "old");
  std::vector<std::string> names = Names(dir.Path());
  if (test::RunningUnderWine()) {
    // Wine's ReplaceFileW first makes an empty "rf*.tmp" with
    // GetTempFileNameW to move the original aside, and leaves it behind when
    // the original cannot be moved; Windows makes no such file.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& name) {
                                 return name.rfind("rf", 0) == 0 && name.size() > 4 &&
                                        name.compare(name.size() - 4, 4, ".tmp") == 0;
                               }),
                names.end());
  }
  EXPECT_EQ(names, std::vector<std::string>{"app.ini"});
}

// While the entry list is read, other programs may read it but not write it.
TEST(Win32Files, AFileOpenForWritingElsewhereIsNotRead) {
  TempDir dir;
  const std::string path = dir.Write("list.dat", "a=1\r\n");
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_THROW(ReadWholeFile(path), std::system_error);
  CloseHandle(writer);
  EXPECT_EQ(ReadWholeFile(path), "a=1\r\n");
}

// A name in the active code page reaches the file system as the characters
// it spells: the wide API finds the same file.
TEST(Win32Files, NamesInTheActiveCodePageAreTheirCharacters) {
  const CodePage& page = CodePage::Active();
  const std::string name = page.FromUtf8("\xE8\xA8\xAD\xE5\xAE\x9A\xE8\xA1\xA8.ini");  // 設定表.ini
  if (name.find('?') != std::string::npos) GTEST_SKIP() << page.Name() << " cannot spell the name";
  TempDir dir;
  ReplaceFileContent(dir.File(name), "[Path]\r\n");
  EXPECT_TRUE(FileExists(dir.File(name)));
  EXPECT_EQ(ReadWholeFile(dir.File(name)), "[Path]\r\n");
  std::wstring wide;
  for (const char c : dir.Path()) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));  // ASCII folder
  wide += L"\u8A2D\u5B9A\u8868.ini";
  EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
  ReplaceFileContent(dir.File(name), "[Pos]\r\n");
  EXPECT_EQ(ReadWholeFile(dir.File(name)), "[Pos]\r\n");
}

// A console, a pipe or a device is refused at once, never read: a pipe
// without a writer would block the read for good.
TEST(Win32Files, WhatIsNotAFileOnDiskIsNotRead) {
  const std::string pipe = "\\\\.\\pipe\\dartlaunch-files-test-" + std::to_string(GetCurrentProcessId());
  HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                                   nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  for (const std::string& path : {pipe, std::string("NUL")}) {
    auto read = std::async(std::launch::async, [path] {
      try {
        ReadWholeFileToBuffer(path);
        return std::string("read");
      } catch (const std::system_error& error) {
        if (std::string(error.what()).find(path) == std::string::npos) return std::string("path not named");
        return error.code() == NotARegularFile() ? std::string("refused") : error.code().message();
      }
    });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready) << path << " blocked";
    EXPECT_EQ(read.get(), "refused") << path;
  }
  CloseHandle(server);

  TempDir dir;
  try {
    ReadWholeFile(dir.Path());
    ADD_FAILURE() << "a folder was read";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::is_a_directory) << error.what();
  }
}

TEST(Win32Files, AHardLinkedFileIsRewrittenInPlaceSoBothNamesSeeIt) {
  TempDir dir;
  const std::string path = dir.Write("app.ini", "old content\r\n");
  ASSERT_TRUE(CreateHardLinkA(dir.File("other.ini").c_str(), path.c_str(), nullptr));
  for (const std::string& content : {std::string("new content, longer than the old\r\n"), std::string("short\r\n")}) {
    ReplaceFileContent(path, content);
    EXPECT_EQ(ReadFileOrFail(dir.File("other.ini")), content);
    EXPECT_EQ(ReadFileOrFail(path), content);
  }
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"app.ini", "other.ini"}));
}

// Temporary files of this file's own pattern that a killed writer left behind
// are removed by the next save once they are a minute old; nothing else is.
TEST(Win32Files, RemovesStaleTemporaryFilesOfItsOwnPattern) {
  TempDir dir;
  const std::string path = dir.Write("app.ini", "old");
  const auto age = [&](const std::string& name, int seconds) {
    HANDLE file = CreateFileA(dir.File(name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= static_cast<ULONGLONG>(seconds) * 10'000'000ull;
    FILETIME then{time.LowPart, time.HighPart};
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &then)) << name;
    CloseHandle(file);
  };
  const char* const removed[] = {".app.ini.tmp-AbC123", ".app.ini.tmp-zzzzzz"};
  const char* const kept[] = {
      ".app.ini.tmp-Fresh1",    // younger than a minute: maybe a save under way
      ".app.ini.tmp-abc",       // not of the pattern
      ".app.ini.tmp-abc1234",   // not of the pattern
      ".app.ini.tmp-ab.123",    // not of the pattern
      ".other.ini.tmp-XyZ789",  // another file's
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

  ReplaceFileContent(path, "new");

  EXPECT_EQ(ReadFileOrFail(path), "new");
  for (const char* name : removed) EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
  for (const char* name : kept) EXPECT_TRUE(std::filesystem::exists(dir.File(name))) << name;
  EXPECT_TRUE(std::filesystem::exists(dir.File(".app.ini.tmp-Dir123")));
}

// The lock is the file's whatever the spelling of its path, is held against
// a second taker in the same thread too, and leaves no file behind.
TEST(Win32ReplaceLock, OneFileOneLockWhateverItsPathsSpelling) {
  TempDir dir;
  const std::string path = dir.File("Held.ini");
  std::string otherSpelling = dir.File("held.INI");
  std::replace(otherSpelling.begin(), otherSpelling.end(), '\\', '/');
  for (const bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "existing file" : "missing file");
    if (exists) dir.Write("Held.ini", "content");
    {
      const ReplaceLock holder(path, std::chrono::seconds(1));
      for (const std::string& second : {path, otherSpelling}) {
        try {
          const ReplaceLock again(second, std::chrono::milliseconds(50));
          ADD_FAILURE() << "locked twice through " << second;
        } catch (const std::system_error& error) {
          EXPECT_EQ(error.code(), std::errc::timed_out);
          EXPECT_NE(std::string(error.what()).find(second), std::string::npos) << error.what();
        }
      }
      const ReplaceLock another(dir.File("other.ini"), std::chrono::milliseconds(50));  // another file: free
    }
    EXPECT_EQ(Names(dir.Path()), exists ? std::vector<std::string>{"Held.ini"} : std::vector<std::string>{});
    const ReplaceLock afterwards(otherSpelling, std::chrono::milliseconds(50));
  }
}

// A taker in another thread waits for the holder and gets the lock once it
// is released.
TEST(Win32ReplaceLock, ATakerWaitsForTheHolder) {
  TempDir dir;
  const std::string path = dir.Write("held.ini", "content");
  std::promise<void> held;
  std::thread holder([&] {
    const ReplaceLock lock(path, std::chrono::seconds(1));
    held.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  });
  held.get_future().wait();
  const auto started = std::chrono::steady_clock::now();
  {
    const ReplaceLock taker(path, std::chrono::seconds(5));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
  }
  holder.join();
}

TEST(Win32Files, ErrorsCarryTheSystemsTextAndTheirCondition) {
  TempDir dir;
  try {
    ReplaceFileContent(dir.File("no folder\\x.ini"), "x");
    FAIL() << "wrote into a missing folder";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory) << error.what();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(error.code().value()), 0, reinterpret_cast<wchar_t*>(&text), 0,
                   nullptr);
    ASSERT_NE(text, nullptr);
    std::string utf8(256, '\0');
    utf8.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr) - 1));
    LocalFree(text);
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
    EXPECT_EQ(error.code().message(), CodePage::Active().FromUtf8(utf8));
  }
}

}  // namespace
}  // namespace dartlaunch::platform
