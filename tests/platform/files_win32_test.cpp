// File access as only Windows has it: file attributes, sharing, names
// through the wide API.
#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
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
