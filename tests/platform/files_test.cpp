// File access on every system; files_posix_test.cpp and files_win32_test.cpp
// hold what only one system has (modes, links, attributes, sharing).
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch::platform {
namespace {

using test::Names;
using test::ReadFileOrFail;
using test::TempDir;

// The path below plain.ini runs through a regular file, so the system fails the lookup with
// another error than for a plain missing name; FileExists must answer false there too, not throw.
TEST(FileExists, IsTrueForRegularFilesOnly) {
  TempDir dir;
  dir.Write("plain.ini", "x");
  std::filesystem::create_directory(dir.File("folder"));
  struct Case {
    std::string name;
    bool exists;
  } cases[] = {
      {"plain.ini", true},
      {"missing.ini", false},
      {"folder", false},
      {"plain.ini" + std::string(kPathSeparator) + "below", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(dir.File(c.name)), c.exists) << c.name;
}

// Differs from FileExists in the folder alone, which counts here.
TEST(PathExists, IsTrueForFilesAndFoldersAlike) {
  TempDir dir;
  dir.Write("plain.ini", "x");
  std::filesystem::create_directory(dir.File("folder"));
  EXPECT_TRUE(PathExists(dir.File("plain.ini")));
  EXPECT_TRUE(PathExists(dir.File("folder")));
  EXPECT_FALSE(PathExists(dir.File("missing.ini")));
  EXPECT_FALSE(PathExists(dir.File("plain.ini" + std::string(kPathSeparator) + "below")));
}

TEST(ReadWholeFile, ReturnsEveryByteOrNothingForAMissingFile) {
  TempDir dir;
  // The length 5 keeps the NUL and what follows it; without it the string would end after "a". CR
  // LF and the three bytes EF BB BF at the end must come back as stored, so no text translation
  // may happen.
  const std::string bytes = std::string("a\0b\r\n", 5) + "last line without end\xEF\xBB\xBF";
  EXPECT_EQ(ReadWholeFile(dir.Write("bytes.ini", bytes)), bytes);
  // An empty file gives an empty string, not nullopt, so callers can tell it from a missing one.
  EXPECT_EQ(ReadWholeFile(dir.Write("empty.ini", "")), std::string());
  // 3145745 bytes, 17 past a whole number of MiB, so reading in power-of-two blocks ends on a
  // partial one. The differing last byte shows a tail that was lost or filled wrongly.
  std::string large(3 * 1024 * 1024 + 17, 'x');
  large.back() = 'y';
  EXPECT_EQ(ReadWholeFile(dir.Write("large.ini", large)), large);

  EXPECT_EQ(ReadWholeFile(dir.File("missing.ini")), std::nullopt);
  // Needs the bytes.ini written above: a path below a regular file counts as missing, not as an
  // error.
  EXPECT_EQ(ReadWholeFile(dir.File("bytes.ini" + std::string(kPathSeparator) + "below.ini")), std::nullopt);
}

TEST(ReadWholeFile, AFileThatCannotBeReadThrowsWithItsPath) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.ini"));
  try {
    ReadWholeFile(dir.File("folder.ini"));
    FAIL() << "reading a directory succeeded";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find(dir.File("folder.ini")), std::string::npos)
        << error.what();
    // The text differs between systems, so only its presence is checked.
    EXPECT_NE(error.code().message(), "") << "no reason given";
  }
}

// A reader reads from any offset on; its stamp is the same for every opening
// of an unchanged file and changes with the file's size or its identity.
TEST(FileReader, ReadsFromAnyOffsetAndStampsTheFileAsOpened) {
  TempDir dir;
  const std::string path = dir.Write("list.dat", "first=1\nsecond=2\n");
  std::optional<FileReader> file = FileReader::Open(path);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->Path(), path);
  EXPECT_EQ(file->Stamp().size, 17u);
  char bytes[32] = {};
  // "first=1\n" takes bytes 0 to 7, so offset 8 is the "s" of "second". Offset 16 is the last
  // newline of 17 bytes: a read of 32 gets 1 byte, the next gets 0.
  file->Seek(8);
  ASSERT_EQ(file->Read(bytes, 6), 6u);
  EXPECT_EQ(std::string(bytes, 6), "second");
  file->Seek(16);
  EXPECT_EQ(file->Read(bytes, sizeof bytes), 1u);
  EXPECT_EQ(file->Read(bytes, sizeof bytes), 0u) << "the end of the file";

  EXPECT_EQ(FileReader::Open(path)->Stamp(), file->Stamp()) << "opened again, unchanged";
  FileStamp stamp;
  {
    // The stamp must survive a move. The moved-from reader still sits in the optional, so reset()
    // destroys it too; `moved` ends with the block, and no reader is left when list.dat is
    // rewritten below.
    const FileReader moved = std::move(*file);
    stamp = moved.Stamp();
    file.reset();
  }  // closed
  EXPECT_EQ(FileReader::Open(path)->Stamp(), stamp);
  dir.Write("list.dat", "first=1\n");  // on Windows, only once no reader holds the file
  EXPECT_NE(FileReader::Open(path)->Stamp(), stamp) << "another size";
  // Both files now hold the same 8 bytes, so the size cannot tell them apart and the identity
  // must.
  const std::string other = dir.Write("other.dat", "first=1\n");
  EXPECT_NE(FileReader::Open(other)->Stamp(), FileReader::Open(path)->Stamp()) << "another file";

  EXPECT_EQ(FileReader::Open(dir.File("missing.dat")), std::nullopt);
  std::filesystem::create_directory(dir.File("folder.dat"));
  try {
    FileReader::Open(dir.File("folder.dat"));
    FAIL() << "opened a directory";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find(dir.File("folder.dat")), std::string::npos) << error.what();
  }
}

TEST(ReplaceFileContent, ReplacesTheContentAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.Write("app.ini", "old content that is longer\n");
  // Sizes go from 27 bytes to 12, 0, 8 and 300000, so each save meets a longer or shorter
  // predecessor and a leftover tail would show.
  const std::string contents[] = {"new\r\ncontent", "", std::string("with\0NUL", 8), std::string(300000, 'x')};
  for (const std::string& content : contents) {
    ReplaceFileContent(path, content);
    EXPECT_EQ(ReadFileOrFail(path), content);
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"app.ini"}) << "temporary file left";
  }
}

TEST(ReplaceFileContent, CreatesAMissingFile) {
  TempDir dir;
  ReplaceFileContent(dir.File("new.ini"), "[Pos]\nWidth=300\n");
  EXPECT_EQ(ReadFileOrFail(dir.File("new.ini")), "[Pos]\nWidth=300\n");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"new.ini"});
}

TEST(ReplaceFileContent, APathNoOneCanCreateThrowsWithThePathAndTheReason) {
  TempDir dir;
  dir.Write("file.txt", "a regular file");
  // Reading such a path gives nullopt, but writing must throw: file.txt is no directory, so
  // nothing can be created below it.
  const std::string path = dir.File("file.txt" + std::string(kPathSeparator) + "x.ini");
  try {
    ReplaceFileContent(path, "never written");
    FAIL() << "writing under a regular file succeeded";
  } catch (const std::system_error& error) {
    EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    EXPECT_NE(error.code().message(), "") << "no reason given";
  }
  // The failed save must neither alter the file in the way nor leave a temporary one beside it.
  EXPECT_EQ(dir.Read("file.txt"), "a regular file");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"file.txt"});
}

}  // namespace
}  // namespace dartlaunch::platform
