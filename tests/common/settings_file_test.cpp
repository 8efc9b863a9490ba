/*
 * Pins down the text format of the settings file and how edits reach the disk: exact bytes go into
 * a temporary directory, SettingsFile works on them, and the values or the resulting bytes are
 * compared. Reads answer from the object, writes gather in it as a batch, and the file changes
 * only at Commit. Tables carry most of the format rules, first for reading, then for writing, then
 * for UTF-16 files. The last tests let threads or several objects save one file, so that a batch
 * has to be applied to the file's current content while a lock is held.
 */
#include "common/settings_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

#include "common/text.h"
#include "platform/files.h"
#include "tests/support/system_line_ends.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using test::TempDir;
using test::WithSystemLineEnds;

// No case stores this text, so getting it back proves that the lookup found nothing, as opposed to
// finding an empty value.
constexpr const char* kDefault = "<default>";
// One byte longer than a value can read back.
const std::string kLongValue(2048, 'v');

// One file content with one lookup in it; an expected value of kDefault means that the lookup must
// fail.
struct ReadCase {
  const char* what;
  std::string content;
  const char* section;
  const char* key;
  std::string expected;
};

// Takes the table by reference to an array so that N is deduced from it and no count has to be
// kept in step with the cases.
template <std::size_t N>
void ExpectReads(const ReadCase (&cases)[N], const CodePage& codePage) {
  TempDir dir;
  for (const ReadCase& c : cases) {
    // Each case overwrites the same file, so it needs a new object; an earlier one was built from
    // the previous content.
    const SettingsFile file(dir.Write("read.ini", c.content), codePage);
    EXPECT_EQ(file.ReadString(c.section, c.key, kDefault), c.expected) << c.what;
  }
}

TEST(SettingsFileRead, FollowsTheLineRules) {
  // Blanks around names are trimmed in the file, but a caller's name loses only its spaces. "\tk"
  // therefore finds nothing, and the writer has to refuse such a name. Where a section name is
  // repeated, the later section is not searched even if the first lacks the key, so the writer
  // must add keys to the first one. The last case asks for ";k" because a comment line wrongly
  // taken as a key would be found under that name.
  const ReadCase cases[] = {
      {"LF line ends", "[s]\nk=v\n", "s", "k", "v"},
      {"CR LF line ends", "[s]\r\nk=v\r\n", "s", "k", "v"},
      {"CR alone ends a line", "[s]\rj=1\rk=v\r", "s", "k", "v"},
      {"mixed line ends", "[s]\r\nj=1\nk=v\r\n", "s", "k", "v"},
      {"last line without line end", "[s]\nk=last", "s", "k", "last"},
      {"blanks around the section name", "  [ s\t]  \nk=v\n", "s", "k", "v"},
      {"text after ] ignored", "[s] ; note [t]\nk=v\n", "s", "k", "v"},
      {"section without ]", "[s  \nk=v\n", "s", "k", "v"},
      {"[] is the empty name", "[]\nk=v\n", "", "k", "v"},
      {"a section ends at the next one", "[s]\n[t]\nk=v\n", "s", "k", kDefault},
      {"comment line", "[s]\n;k=comment\nk=v\n", "s", "k", "v"},
      {"indented comment", "[s]\n  ; k=comment\n", "s", "k", kDefault},
      {"# is no comment", "[s]\n#k=v\n", "s", "#k", "v"},
      {"lines before the first section", "k=top\n[s]\n", "", "k", kDefault},
      {"blanks around name, = and at the end", "[s]\n \tk \t= \t v  w \t\n", "s", "k", "v  w"},
      {"value holding =", "[s]\nk=a=b\n", "s", "k", "a=b"},
      {"line without = is no key", "[s]\nk\nk=v\n", "s", "k", "v"},
      {"a blank inside the name stays", "[s]\nk v=1\n", "s", "k", kDefault},
      {"key= is empty, not the default", "[s]\nk=\n", "s", "k", ""},
      {"key with blanks after = is empty", "[s]\nk = \t\n", "s", "k", ""},
      {"only the first section counts", "[s]\na=1\n[s]\nk=2\n", "s", "k", kDefault},
      {"only the first key line counts", "[s]\nk=1\nk=2\n", "s", "k", "1"},
      {"names ignore ASCII case", "[PATH]\nAPP_PATH=x\n", "Path", "app_path", "x"},
      {"caller's spaces dropped", "[s]\nk=v\n", "  s ", " k ", "v"},
      {"caller's tab kept", "[s]\nk=v\n", "s", "\tk", kDefault},
      {"caller's tab kept in a section", "[s]\nk=v\n", "s\t", "k", kDefault},
      {"only ASCII case is ignored", "[s]\n\xC3\x84=1\n", "s", "\xC3\xA4", kDefault},
      {"missing section", "[s]\nk=v\n", "t", "k", kDefault},
      {"missing key", "[s]\nk=v\n", "s", "j", kDefault},
      {"empty file", "", "s", "k", kDefault},
      {"UTF-8 byte-order mark skipped", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
      {"vertical tabs around a value", "[s]\nvt=\vvalue\v\n", "s", "vt", "value"},
      {"vertical tabs around a name and =", "[s]\n\v k\v=\v v\n", "s", "k", "v"},
      {"vertical tab before a section", "\v[W]\nk=v\n", "W", "k", "v"},
      {"vertical tabs inside the brackets", "[\vW \v]\nk=v\n", "W", "k", "v"},
      {"vertical tab before a comment", "[s]\n\v;k=comment\n", "s", ";k", kDefault},
  };
  ExpectReads(cases, CodePage::Active());
}

TEST(SettingsFileRead, MatchingQuotesAreRemovedOnce) {
  // One pair goes, and only if the same quote stands at both ends of the trimmed value. In the
  // fourth case the first and last characters belong to different quoted words, yet both are
  // dropped, which leaves /opt/My Apps/ed" "%P. A single quote character is not a pair and stays.
  const struct {
    const char* stored;
    const char* expected;
  } cases[] = {
      {"\"%P\"", "%P"},
      {"'%P'", "%P"},
      {"  \"%P\"  ", "%P"},                                   // trimmed first
      {"\"/opt/My Apps/ed\" \"%P\"", "/opt/My Apps/ed\" \"%P"},  // why the writer wraps
      {"\"\"", ""},
      {"\"", "\""},
      {"\"a'", "\"a'"},
      {"'a\"", "'a\""},
      {"\"\"a\"\"", "\"a\""},
      {"a\"b\"", "a\"b\""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const SettingsFile file(dir.Write("quotes.ini", std::string("[s]\nk=") + c.stored + "\n"));
    EXPECT_EQ(file.ReadString("s", "k", kDefault), c.expected) << c.stored;
  }
}

TEST(SettingsFileRead, AtMost2047BytesOfAValueComeBack) {
  TempDir dir;
  const std::string longValue = std::string(2047, 'a') + "bcd";
  // The limit applies after the quotes are removed: the quoted value takes 2049 bytes in the file
  // and still comes back with all its 2047 letters. The long one has 2050 bytes and loses "bcd".
  const SettingsFile file(dir.Write("long.ini", "[s]\nlong=" + longValue + "\nquoted=\"" +
                                                    std::string(2047, 'q') + "\"\nexact=" +
                                                    std::string(2047, 'e') + "\n"));
  EXPECT_EQ(file.ReadString("s", "long", ""), std::string(2047, 'a'));
  EXPECT_EQ(file.ReadString("s", "quoted", ""), std::string(2047, 'q'));
  EXPECT_EQ(file.ReadString("s", "exact", ""), std::string(2047, 'e'));
}

TEST(SettingsFileRead, TheCallersDefaultLosesTrailingBlanksAndIsCutLikeAValue) {
  TempDir dir;
  const SettingsFile file(dir.Write("default.ini", "[s]\nk=v\n"));
  // Unlike a value from the file, a fallback keeps its leading blanks and its quotes; only the
  // trailing blanks and whatever exceeds 2047 bytes are dropped.
  const struct {
    std::string fallback;
    std::string expected;
  } cases[] = {
      {"abc  \t\v", "abc"},
      {"  abc", "  abc"},
      {"\"abc\"", "\"abc\""},
      {" \t ", ""},
      {std::string(3000, 'd'), std::string(2047, 'd')},
      {std::string(2047, 'd') + "  ", std::string(2047, 'd')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file.ReadString("s", "missing", c.fallback), c.expected) << c.fallback;
    // A missing section must treat the fallback exactly as a missing key does.
    EXPECT_EQ(file.ReadString("missing", "k", c.fallback), c.expected) << c.fallback;
  }
}

// In CP932 the trail byte of a double-byte character can be an ASCII letter or
// ']': it is never folded, and ']' ends a section name only on its own.
TEST(SettingsFileRead, DoubleByteNamesMatchExactlyAndMayHoldATrailByteOfBracket) {
  const CodePage cp932("CP932");
  // 83 41 and 83 61 differ in the same way as 'A' and 'a', so folding byte by byte would make the
  // first case find v. In the last case the lead byte stands right before the line end and must
  // not swallow it as a trail byte, or the key line would become part of the section name.
  const ReadCase cases[] = {
      {"ヂ (83 61) is not ア (83 41)", "[\x83\x41]\nk=v\n", "\x83\x61", "k", kDefault},
      {"セ (83 5A) is not ホ (83 7A)", "[s]\n\x83\x5A=v\n", "s", "\x83\x7A", kDefault},
      {"ア is ア", "[\x83\x41]\n\x83\x5A=v\n", "\x83\x41", "\x83\x5A", "v"},
      {"ゾ (83 5D) in a section name", "[\x83\x5D]\nk=v\n", "\x83\x5D", "k", "v"},
      {"ゾ then the closing bracket and text", "[a\x83\x5D] note\nk=v\n", "A\x83\x5D", "k", "v"},
      {"ASCII letters still fold", "[PATH]\nAPP_PATH=x\n", "Path", "app_path", "x"},
      {"a lone lead byte at the end of the name", "[a\x83\nk=v\n", "a\x83", "k", "v"},
  };
  ExpectReads(cases, cp932);
}

TEST(SettingsFileRead, AMissingOrUnreadableFileGivesTheDefaults) {
  TempDir dir;
  const SettingsFile missing(dir.File("missing.ini"));
  EXPECT_FALSE(missing.Existed());
  EXPECT_EQ(missing.ReadString("s", "k", "fallback"), "fallback");
  EXPECT_EQ(missing.ReadInteger("s", "k", 5), 5);

  // A folder exists under the name but cannot be read as a file. Reading still gives the fallback
  // without an error; it is Commit that throws for such a path.
  std::filesystem::create_directory(dir.File("folder.ini"));
  const SettingsFile folder(dir.File("folder.ini"));
  EXPECT_EQ(folder.ReadString("s", "k", "fallback"), "fallback");

  // An empty file counts as existing, which the values read from it could not tell apart from a
  // missing one.
  EXPECT_TRUE(SettingsFile(dir.Write("there.ini", "")).Existed());
}

TEST(SettingsFileRead, IntegersGoThroughTheSettingsConversion) {
  TempDir dir;
  const SettingsFile file(dir.Write("numbers.ini",
                                    "[n]\nhex=0x12C\ndollar=$12C\nword=abc\nempty=\n"
                                    "blanks=  -7  \nquoted=\"42\"\n"));
  // 0x12C and $12C are both 1*256 + 2*16 + 12 = 300. The quotes around 42 are already gone when
  // the conversion sees the value, and text that is no number gives the default just as a missing
  // key does.
  const struct {
    const char* key;
    std::int32_t expected;  // default 200
  } cases[] = {
      {"hex", 300}, {"dollar", 300}, {"word", 200},   {"empty", 200},
      {"blanks", -7}, {"quoted", 42}, {"missing", 200},
  };
  for (const auto& c : cases) EXPECT_EQ(file.ReadInteger("n", c.key, 200), c.expected) << c.key;
}

// Holds the whole file before and after one write, so that a byte changed anywhere else fails the
// case too.
struct WriteCase {
  const char* what;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

TEST(SettingsFileWrite, ChangesOnlyWhatItMust) {
  // A replaced value leaves the blanks around it alone, and a new key goes after the last
  // non-blank line of its section, so blank lines before the next header still separate the two.
  // New lines copy the first line end found in the file; only a file with none takes the system's,
  // hence WithSystemLineEnds in those cases. A value that would lose its own quotes on reading
  // gets an extra pair: "%P" is stored as ""%P"", and the reader strips one pair. In a "b" ;c no
  // pair encloses the whole value, so it is stored bare.
  const WriteCase cases[] = {
      {"untidy file keeps every other byte",
       "; settings\r\n[PATH]  ; paths\n  APP_PATH \t=  old value  \r\n\n# x=y\n[title]\r\nt=1",
       "Path", "app_path", "new",
       "; settings\r\n[PATH]  ; paths\n  APP_PATH \t=  new  \r\n\n# x=y\n[title]\r\nt=1"},
      {"empty value filled in", "[s]\nk=\nz=1\n", "s", "k", "v", "[s]\nk=v\nz=1\n"},
      {"only the first key line", "[s]\nk=1\nk=2\n", "s", "k", "v", "[s]\nk=v\nk=2\n"},
      {"caller's spaces and case", "[s]\nK=old\n", " S ", " k  ", "v", "[s]\nK=v\n"},
      {"a last line without line end gets the file's", "[S]\r\na=1", "S", "a", "9",
       "[S]\r\na=9\r\n"},
      {"the same after trailing blanks", "[S]\na = 1 \t", "S", "a", "9", "[S]\na = 9 \t\n"},
      {"a value with a vertical tab at an end is quoted", "[s]\nk=1\n", "s", "k", "\va",
       "[s]\nk=\"\va\"\n"},
      {"missing key after the section's last non-blank line",
       "[s]\na=1\n; end of s\n\n\n[t]\nb=2\n", "s", "k", "v",
       "[s]\na=1\n; end of s\nk=v\n\n\n[t]\nb=2\n"},
      {"missing key in a section of a header only", "[s]\n\n[t]\n", "s", "k", "v",
       "[s]\nk=v\n\n[t]\n"},
      {"missing key in the first section of a repeated name", "[s]\na=1\n[s]\nk=2\n", "s", "k",
       "v", "[s]\na=1\nk=v\n[s]\nk=2\n"},
      {"missing key at a last line without line end", "[s]\na=1", "s", "k", "v",
       "[s]\na=1\nk=v\n"},
      {"missing key in a CR LF file", "[s]\r\na=1\r\n", "s", "k", "v", "[s]\r\na=1\r\nk=v\r\n"},
      {"missing key in a CR file", "[s]\ra=1\r", "s", "k", "v", "[s]\ra=1\rk=v\r"},
      {"missing section appended, no blank line added", "[s]\r\na=1\r\n\r\n", "t", "k", "v",
       "[s]\r\na=1\r\n\r\n[t]\r\nk=v\r\n"},
      {"missing section after a last line without line end", "[s]\na=1", "t", "k", "v",
       "[s]\na=1\n[t]\nk=v\n"},
      {"the first line end found is used", "[s]\r\na=1\nb=2\n", "t", "k", "v",
       "[s]\r\na=1\nb=2\n[t]\r\nk=v\r\n"},
      {"empty file: the system's line end", "", "t", "k", "v", WithSystemLineEnds("[t]\nk=v\n")},
      {"lines before any section stay", "k=top", "t", "k", "v", WithSystemLineEnds("k=top\n[t]\nk=v\n")},
      {"the empty section name", "", "", "k", "v", WithSystemLineEnds("[]\nk=v\n")},
      {"byte-order mark kept", "\xEF\xBB\xBF[s]\nk=old\n", "s", "k", "v",
       "\xEF\xBB\xBF[s]\nk=v\n"},
      {"byte-order mark alone", "\xEF\xBB\xBF", "t", "k", "v", WithSystemLineEnds("\xEF\xBB\xBF[t]\nk=v\n")},
      {"value written as given", "[s]\nk=1\n", "s", "k", "a \"b\" ;c", "[s]\nk=a \"b\" ;c\n"},
      {"a quoted value gets one more pair", "[s]\nk=1\n", "s", "k", "\"%P\"",
       "[s]\nk=\"\"%P\"\"\n"},
      {"single quotes too", "[s]\nk=1\n", "s", "k", "'x'", "[s]\nk=\"'x'\"\n"},
  };
  TempDir dir;
  for (const WriteCase& c : cases) {
    const std::string path = dir.Write("write.ini", c.before);
    SettingsFile file(path);
    file.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(dir.Read("write.ini"), c.before) << c.what << ": written before Commit";
    file.Commit();
    EXPECT_EQ(dir.Read("write.ini"), c.after) << c.what;
  }
}

TEST(SettingsFileWrite, ABatchIsStoredWholeAtCommit) {
  TempDir dir;
  const std::string path = dir.File("new.ini");
  SettingsFile file(path);
  file.WriteInteger("Pos", "Width", 300);
  file.WriteInteger("Pos", "Top", -20);
  // The value ends in a quote but does not start with one, so it is stored without an extra pair.
  file.WriteString("Path", "app_path", "xdg-open \"%P\"");
  EXPECT_EQ(file.ReadInteger("Pos", "Top", 0), -20) << "a batch reads its own writes";
  // The pending values are readable from the object although there is no file yet; Commit creates
  // it, with the sections in the order in which they were first written.
  EXPECT_FALSE(std::filesystem::exists(path));
  file.Commit();
  EXPECT_EQ(dir.Read("new.ini"), WithSystemLineEnds("[Pos]\nWidth=300\nTop=-20\n[Path]\napp_path=xdg-open \"%P\"\n"));
}

TEST(SettingsFileWrite, ACommitWithoutWritesTouchesNothing) {
  TempDir dir;
  SettingsFile file(dir.File("missing.ini"));
  // Looking up a value must not count as a change, or a program that only reads its settings would
  // leave a new file behind.
  file.ReadString("s", "k", "");
  file.Commit();
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing.ini")));
}

TEST(SettingsFileWrite, EveryValueReadsBackAsWritten) {
  // Each value would be damaged by some reading rule if it were stored carelessly: blanks at the
  // ends are trimmed, and "" stored bare would read back as empty. Quotes that do not match, such
  // as 'x", are no pair and need no protection.
  const char* const values[] = {
      "\"/opt/My Apps/ed\" \"%P\"",
      "\"/opt/My Apps/ed\" \"%P\" ",  // pasted with a trailing blank
      " leading and trailing\t",
      " ",
      "\"%P\"",
      "'a'",
      "\"",
      "\"\"",
      "'x\"",
      "\"\"\"",
      "a=b",
      ";not a comment",
      "[not a section]",
      "",
      "\xE6\x97\xA5\xE6\x9C\xAC",  // UTF-8 text
      "\x83\x5C\x95\x5C",          // CP932 text with 0x5C trail bytes
      "\va\v",
      "\v",
  };
  TempDir dir;
  for (const char* value : values) {
    const std::string path = dir.Write("round.ini", "[s]\nk=old\n");
    SettingsFile writer(path);
    writer.WriteString("s", "k", value);
    // The first write replaces an existing value, while this one has to create both section and
    // key. The key also shows that a semicolon is harmless inside a name; it starts a comment only
    // at the beginning of a line.
    writer.WriteString("new section", "a;b", value);
    writer.Commit();
    // A second object is needed here, since the writer could answer from its own batch even if the
    // file were wrong.
    const SettingsFile reader(path);
    EXPECT_EQ(reader.ReadString("s", "k", kDefault), value) << value;
    EXPECT_EQ(reader.ReadString("new section", "a;b", kDefault), value) << value;
  }
}

TEST(SettingsFileWrite, WhatCannotReadBackTheSameIsRefusedAndNothingOfTheBatchIsWritten) {
  // Each of these would be read as something else. Key a=b with value v gives the line a=b=v,
  // which reads as key a with value b=v; ";k" becomes a comment, "[k" a header, and "s]" ends the
  // section name early. Names with a tab at an end would be trimmed in the file but not in the
  // lookup, so they could not be found again.
  const struct {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"LF in a value", "s", "k", "a\nb"},
      {"CR in a value", "s", "k", "a\rb"},
      {"line end in a key", "s", "k\r\nx", "v"},
      {"line end in a section", "s\nt", "k", "v"},
      {"= in a key", "s", "a=b", "v"},
      {"key starting with ;", "s", ";k", "v"},
      {"key starting with [", "s", "[k", "v"},
      {"] in a section", "s]", "k", "v"},
      {"empty key", "s", "", "v"},
      {"key of blanks only", "s", " \t ", "v"},
      {"key of spaces only", "s", "   ", "v"},
      {"tab at the end of a key", "s", "k\t", "v"},
      {"vertical tab at the start of a key", "s", "\vk", "v"},
      {"tab at the start of a section", "\ts", "k", "v"},
      {"value of 2048 bytes", "s", "k", kLongValue.c_str()},
  };
  TempDir dir;
  const std::string before = "[s]\nk=old\n";
  for (const auto& c : cases) {
    const std::string path = dir.Write("refuse.ini", before);
    SettingsFile file(path);
    // A valid write comes first, so that the unchanged file below proves that it is dropped
    // together with the refused one.
    file.WriteString("s", "earlier", "in the same batch");
    try {
      file.WriteString(c.section, c.key, c.value);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const SettingsWriteError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(path + SourceText(" に書き込めません"), 0), 0u) << error.what();
      EXPECT_EQ(error.path(), path);
    }
    // The object remembers the refusal. A caller that caught the first exception and went on to
    // Commit still cannot store half a batch.
    EXPECT_THROW(file.Commit(), SettingsWriteError) << c.what;
    EXPECT_EQ(dir.Read("refuse.ini"), before) << c.what;
  }
}

TEST(SettingsFileWrite, AValueOf2047BytesIsTheLongestThatIsStored) {
  TempDir dir;
  const std::string path = dir.Write("long.ini", "[s]\nk=old\n");
  const std::string longest(2047, 'v');
  // Counts 1 + 2045 + 1 = 2047 bytes, quotes included. Storing it adds another pair, which makes
  // 2049 bytes in the file, but the limit holds for the value itself and not for the added quotes.
  const std::string quoted = "\"" + std::string(2045, 'q') + "\"";
  SettingsFile writer(path);
  writer.WriteString("s", "k", longest);
  writer.WriteString("s", "quoted", quoted);
  writer.Commit();
  const SettingsFile reader(path);
  EXPECT_EQ(reader.ReadString("s", "k", ""), longest);
  EXPECT_EQ(reader.ReadString("s", "quoted", ""), quoted);
}

TEST(SettingsFileWrite, DoubleByteNamesAreWrittenAsGiven) {
  const CodePage cp932("CP932");
  TempDir dir;
  const std::string path = dir.Write("cp932.ini", "[\x83\x41]\n\x83\x5A=old\n");
  SettingsFile writer(path, cp932);
  writer.WriteString("\x83\x5D", "k", "zo");           // ゾ: a new section
  writer.WriteString("\x83\x61", "k", "di");           // ヂ: not ア's section
  writer.WriteString("\x83\x41", "\x83\x7A", "ho");  // ホ: not セ
  writer.Commit();
  // The new key 83 7A joins the existing section 83 41, although it was written last; the two new
  // sections follow at the end in the order of their writes.
  EXPECT_EQ(dir.Read("cp932.ini"),
            "[\x83\x41]\n\x83\x5A=old\n\x83\x7A=ho\n[\x83\x5D]\nk=zo\n[\x83\x61]\nk=di\n");
  const SettingsFile reader(path, cp932);
  EXPECT_EQ(reader.ReadString("\x83\x5D", "k", kDefault), "zo");
  EXPECT_EQ(reader.ReadString("\x83\x41", "\x83\x5A", kDefault), "old");

  SettingsFile refused(path, cp932);
  // The 5D right after 83 belongs to the character, but the one behind it is a real closing
  // bracket and would end the name early.
  EXPECT_THROW(refused.WriteString("\x83\x5D]", "k", "v"), SettingsWriteError);
}

TEST(SettingsFileWrite, ARefusedFileNamesThePathAndTheSystemsReason) {
  TempDir dir;
  dir.Write("file.txt", "a regular file");
  // The path leads through a regular file as if it were a folder, so the save fails whatever
  // permissions the user running the test has.
  const std::string path = dir.File("file.txt/x.ini");
  SettingsFile file(path);
  file.WriteInteger("Pos", "Width", 300);
  try {
    file.Commit();
    FAIL() << "writing under a regular file succeeded";
  } catch (const SettingsWriteError& error) {
    EXPECT_FALSE(error.reason().empty());
    EXPECT_EQ(std::string(error.what()), path + SourceText(" に書き込めません\n") + error.reason());
  }
  EXPECT_EQ(dir.Read("file.txt"), "a regular file");
}

TEST(SettingsFileWrite, AFileThatCouldNotBeReadIsNeverOverwritten) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.ini"));
  // The file inside shows afterwards that Commit neither replaced nor emptied the folder.
  dir.Write("folder.ini/inside", "kept");
  SettingsFile file(dir.File("folder.ini"));
  file.WriteInteger("Pos", "Width", 300);
  EXPECT_THROW(file.Commit(), SettingsWriteError);
  EXPECT_EQ(dir.Read("folder.ini/inside"), "kept");
}

// ---------------------------------------------------------------------------
// UTF-16 LE files with a byte-order mark

// The bytes of `text` in UTF-16 LE after the byte-order mark.
std::string Utf16File(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  // Writes the low byte of each unit first: メ, U+30E1, becomes E1 30. Units are copied without
  // being checked, so a lone surrogate gets through, which the write cases rely on.
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

constexpr const char* kMemoCp932 = "\x83\x81\x83\x82\x92\xA0";      // メモ帳
constexpr const char* kSettingsCp932 = "\x90\xDD\x92\xE8";            // 設定

TEST(SettingsFileUtf16, ReadsAsTextInTheCallersCodePage) {
  const CodePage cp932("CP932");
  const CodePage utf8("UTF-8");
  TempDir dir;
  const std::string path = dir.Write(
      "unicode.ini", Utf16File(u"[Path]\r\napp_path = \"メモ帳 %P\" \r\n[Pos]\r\nWidth=0x12C\r\n"
                               u"[設定]\r\nKEY\v=\t\U0001F600\r\n"));
  // Names passed in and values handed back are both in the code page given here, whatever the
  // encoding of the file. A character without a counterpart in it comes back as "?".
  const SettingsFile file(path, cp932);
  EXPECT_EQ(file.ReadString("Path", "app_path", kDefault), std::string(kMemoCp932) + " %P");
  EXPECT_EQ(file.ReadInteger("pos", "width", 200), 300);
  EXPECT_EQ(file.ReadString(kSettingsCp932, "key", kDefault), "?") << "not in CP932";
  EXPECT_EQ(file.ReadString("Path", "missing", kDefault), kDefault);

  // The same bytes read through UTF-8 give the emoji whole, so the "?" above came from the
  // conversion and not from the file.
  const SettingsFile inUtf8(path, utf8);
  EXPECT_EQ(inUtf8.ReadString("Path", "app_path", kDefault), "メモ帳 %P");
  EXPECT_EQ(inUtf8.ReadString("設定", "KEY", kDefault), "\U0001F600");
}

TEST(SettingsFileUtf16, WritesUtf16WithTheFilesLineEndsKeepingEveryOtherByte) {
  const CodePage cp932("CP932");
  // Changing the whole file to CP932 and back would lose the lone surrogates and the emoji. The
  // unchanged text therefore has to stay in UTF-16, and only the names and the new value are
  // converted. Line ends and extra quotes follow the same rules as in 8-bit files.
  const struct {
    const char* what;
    std::u16string before;
    const char* section;
    const char* key;
    std::string value;
    std::u16string after;
  } cases[] = {
      {"a value replaced; a lone surrogate and other text kept",
       u"; \xD800 lone \xDC00\r\n[Path]\r\n app_path = old \r\n[Pos]\r\nWidth=1\r\n",
       "Path", "app_path", kMemoCp932,
       u"; \xD800 lone \xDC00\r\n[Path]\r\n app_path = メモ帳 \r\n[Pos]\r\nWidth=1\r\n"},
      {"a key added to its section", u"[Pos]\r\nWidth=1\r\n\r\n[Path]\r\n", "pos", "Top", "-20",
       u"[Pos]\r\nWidth=1\r\nTop=-20\r\n\r\n[Path]\r\n"},
      {"a section appended", u"[Pos]\nWidth=1", kSettingsCp932, "k", "\"quoted\"",
       u"[Pos]\nWidth=1\n[設定]\nk=\"\"quoted\"\"\n"},
      {"a last line without line end", u"[Pos]\rWidth=1", "Pos", "Width", "300",
       u"[Pos]\rWidth=300\r"},
      {"characters beyond the BMP kept", u"[\U0001F600]\r\nk=\U0001F600\r\n", "Pos", "Left", "0",
       u"[\U0001F600]\r\nk=\U0001F600\r\n[Pos]\r\nLeft=0\r\n"},
      {"only the byte-order mark", u"", "Pos", "Left", "0", WithSystemLineEnds(u"[Pos]\nLeft=0\n")},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.Write("unicode.ini", Utf16File(c.before));
    SettingsFile file(path, cp932);
    file.WriteString(c.section, c.key, c.value);
    // The value must read the same from the pending batch as it does below from a new object after
    // the save.
    EXPECT_EQ(file.ReadString(c.section, c.key, kDefault), c.value) << c.what;
    file.Commit();
    EXPECT_EQ(dir.Read("unicode.ini"), Utf16File(c.after)) << c.what;
    EXPECT_EQ(SettingsFile(path, cp932).ReadString(c.section, c.key, kDefault), c.value) << c.what;
  }
}

TEST(SettingsFileUtf16, AnOddLastByteStaysAtTheEnd) {
  TempDir dir;
  // The single byte 41 cannot form a UTF-16 unit. It must not disturb reading, and it has to move
  // back as the text before it grows from 1 to 640.
  const std::string path = dir.Write("odd.ini", Utf16File(u"[Pos]\r\nWidth=1\r\n") + "\x41");
  SettingsFile file(path, CodePage::Active());
  EXPECT_EQ(file.ReadInteger("Pos", "Width", 0), 1);
  file.WriteInteger("Pos", "Width", 640);
  file.Commit();
  EXPECT_EQ(dir.Read("odd.ini"), Utf16File(u"[Pos]\r\nWidth=640\r\n") + "\x41");
}

// Another program holding the file's lock (as it does while it saves) makes a
// save wait; when it keeps holding it past the wait, the save is refused with
// a reason and nothing is written. The holder here is a thread of this
// program, which holds the lock as another program would.
TEST(SettingsFileCommit, WaitsForAnotherSaveAndGivesUpAfterABoundedWait) {
  TempDir dir;
  const std::string path = dir.Write("held.ini", "[Pos]\nWidth=300\n");
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    // The lock lasts as long as this object, that is until the thread's function returns after the
    // wait below.
    const platform::ReplaceLock lock(path, std::chrono::seconds(5));
    // Signalled only once the lock is held. Without this the main thread could commit first and
    // find the file free.
    held.set_value();
    release.get_future().wait();
  });
  held.get_future().wait();

  SettingsFile refused(path);
  refused.WriteInteger("Pos", "Width", 640);
  const auto started = std::chrono::steady_clock::now();
  try {
    refused.Commit(std::chrono::milliseconds(200));
    ADD_FAILURE() << "saved while another program held the file";
  } catch (const SettingsWriteError& error) {
    EXPECT_FALSE(error.reason().empty());
    EXPECT_EQ(std::string(error.what()), path + SourceText(" に書き込めません\n") + error.reason());
  }
  // Proves that the save was refused after waiting its full 200 milliseconds, and not at the first
  // failed try.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
  EXPECT_EQ(dir.Read("held.ini"), "[Pos]\nWidth=300\n");

  // Released while a save waits: the save goes through.
  std::thread releaser([&] {
    // Gives the Commit below time to start waiting. Should it start late, it finds the lock free
    // and the test still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
  });
  SettingsFile waiting(path);
  waiting.WriteInteger("Pos", "Width", 800);
  // Uses the default wait, which has to outlast the 100 milliseconds of the releaser.
  EXPECT_NO_THROW(waiting.Commit());
  // Both threads use the promises of this function by reference, and destroying a thread that is
  // not joined would end the program.
  releaser.join();
  holder.join();
  EXPECT_EQ(dir.Read("held.ini"), "[Pos]\nWidth=800\n");
}

// Two threads saving different keys of one file at the same moment, again and
// again: every save of each must be in the file afterwards.
TEST(SettingsFileCommit, SavesByTwoThreadsAtOnceLoseNothing) {
  TempDir dir;
  const std::string path = dir.Write("shared.ini", "[Pos]\nWidth=300\n");
  constexpr int kSaves = 100;
  std::vector<std::thread> writers;
  std::atomic<int> failed{0};
  for (const char* prefix : {"launcher", "editor"}) {
    // The prefix is copied because the loop variable changes while the thread runs; the rest is
    // captured by reference and outlives the threads, which are joined below.
    writers.emplace_back([&, prefix] {
      for (int i = 0; i < kSaves; ++i) {
        try {
          // Loads the file anew for each save, so the other thread can save between this load and
          // the Commit. Storing the loaded text as it was would wipe out that save.
          SettingsFile file(path);
          file.WriteInteger(prefix, std::string(prefix) + std::to_string(i), i);
          // Both threads also write into this shared section, each under its own key, so their
          // edits meet in the same few lines.
          file.WriteInteger("Pos", prefix, i);
          file.Commit();
        } catch (const std::exception&) {
          // An exception leaving a thread's function would end the whole program, so failures are
          // counted instead, in an atomic because both threads may add to it.
          ++failed;
        }
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(failed, 0) << "saves failed";
  const SettingsFile file(path);
  int lost = 0;
  for (const char* prefix : {"launcher", "editor"}) {
    for (int i = 0; i < kSaves; ++i) {
      // Stored numbers start at 0, so the fallback -1 cannot be mistaken for one of them.
      if (file.ReadInteger(prefix, std::string(prefix) + std::to_string(i), -1) != i) ++lost;
    }
    // This key was overwritten by every save of its thread, so it must hold the last number, 99; a
    // smaller one would mean that older content came back.
    EXPECT_EQ(file.ReadInteger("Pos", prefix, -1), kSaves - 1) << prefix;
  }
  EXPECT_EQ(lost, 0) << "saves lost of " << 2 * kSaves;
}

// A save that waited while the other program replaced the file stores its
// change into what that program saved, not into what it loaded earlier.
TEST(SettingsFileCommit, AppliesTheBatchToTheFileAsItIsWhenItsTurnComes) {
  TempDir dir;
  const std::string path = dir.Write("turn.ini", "[Pos]\nWidth=300\n");
  // Loaded before the launcher's save, so this object's view of the file has no Left. Writing that
  // view back as a whole would delete the key.
  SettingsFile editor(path);
  editor.WriteString("Path", "app_path", "xdg-open %P");

  SettingsFile launcher(path);
  launcher.WriteInteger("Pos", "Left", 40);
  launcher.Commit();

  editor.Commit();
  // Left=40 survives, and the new section comes after it, because the editor's change was added to
  // the content that the launcher had saved.
  EXPECT_EQ(dir.Read("turn.ini"), "[Pos]\nWidth=300\nLeft=40\n[Path]\napp_path=xdg-open %P\n");
}

}  // namespace
}  // namespace dartlaunch
