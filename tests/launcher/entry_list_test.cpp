#include "launcher/entry_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "launcher/line_reader.h"
#include "platform/files.h"
#include "tests/support/system.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

using namespace std::string_literals;

const CodePage& Utf8() {
  static const CodePage codePage("UTF-8");
  return codePage;
}

const CodePage& Cp932() {
  static const CodePage codePage("CP932");
  return codePage;
}

std::vector<std::string> Names(const EntryList& list) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < list.Count(); ++i) names.emplace_back(list.Name(i));
  return names;
}

// ---------------------------------------------------------------------------
// Splitting into lines

struct SplitCase {
  const char* what;
  std::string text;
  std::vector<std::string> names;  // expected, in file order
  std::string probe;               // a name to look up ...
  std::string value;               // ... and the value expected for it
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.what; }

class EntryListSplit : public ::testing::TestWithParam<SplitCase> {};

// The same lines whether the list is made from text or loaded from a file
// (read piece by piece, values read back from it).
TEST_P(EntryListSplit, LinesNamesAndValues) {
  const SplitCase& c = GetParam();
  test::TempDir dir;
  const EntryList fromText(c.text, Utf8());
  const EntryList loaded = EntryList::Load(dir.Write("list.dat", c.text), Utf8());
  for (const EntryList* list : {&fromText, &loaded}) {
    const char* how = list == &fromText ? "from text" : "loaded";
    EXPECT_EQ(Names(*list), c.names) << how;
    EXPECT_EQ(list->ValueOf(c.probe), c.value) << how << ": ValueOf(\"" << c.probe << "\")";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryListSplit,
    ::testing::Values(
        SplitCase{"empty file: no lines", "", {}, "", ""},
        SplitCase{"no final line end keeps the last line", "a=1\nb=2", {"a", "b"}, "b", "2"},
        SplitCase{"CR LF at the end adds no empty line", "a=1\r\nb=2\r\n", {"a", "b"}, "b", "2"},
        SplitCase{"CR alone ends a line", "a=1\rb=2\r", {"a", "b"}, "a", "1"},
        SplitCase{"mixed line ends", "a=1\nb=2\r\nc=3\rd=4", {"a", "b", "c", "d"}, "c", "3"},
        SplitCase{"LF then CR: two line ends", "a=1\n\rb=2", {"a", "", "b"}, "b", "2"},
        SplitCase{"CR then CR LF: an empty line between", "a=1\r\r\nb=2", {"a", "", "b"}, "a", "1"},
        SplitCase{"CR LF twice at the end: one empty line", "a=1\r\n\r\n", {"a", ""}, "a", "1"},
        SplitCase{"a lone LF is one empty line", "\n", {""}, "", ""},
        SplitCase{"NUL ends the text", "a=1\nb=2\0c=3\n"s, {"a", "b"}, "b", "2"},
        SplitCase{"NUL first: no lines", "\0a=1"s, {}, "a", ""},
        SplitCase{"NUL right after CR", "a=1\r\0\nb=2"s, {"a"}, "a", "1"},
        SplitCase{"line starting with '=': empty name", "x=1\n=notes.txt\n", {"x", ""}, "", "notes.txt"},
        SplitCase{"two '=': the first one splits", "a=b=c", {"a"}, "a", "b=c"},
        SplitCase{"no '=': empty name that matches nothing", "plain line\n", {""}, "", ""},
        SplitCase{"spaces are kept", " mail =1 \n", {" mail "}, " MAIL ", "1 "},
        SplitCase{"empty value", "e=\nf=2", {"e", "f"}, "f", "2"}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return "Case" + std::to_string(param.index); });

// ---------------------------------------------------------------------------
// Lookups

struct LookupCase {
  std::string text;
  std::string query;
  std::string value;       // ValueOf(query)
  std::size_t prefixLine;  // FindPrefix(query)
};

constexpr std::size_t npos = EntryList::npos;

void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << "list \"" << c.text << "\", query \"" << c.query << "\"";
}

class EntryListLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(EntryListLookup, ValueOfAndFindPrefix) {
  const LookupCase& c = GetParam();
  const EntryList list(c.text, Utf8());
  EXPECT_EQ(list.ValueOf(c.query), c.value);
  EXPECT_EQ(list.FindPrefix(c.query), c.prefixLine);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryListLookup,
    ::testing::Values(
        // The first of two names equal ignoring case wins, both ways round.
        LookupCase{"mail=1\nMail=2\n", "MAIL", "1", 0},
        LookupCase{"Mail=2\nmail=1\n", "mail", "2", 0},
        // An empty name is looked up like any other; a line without '=' is skipped.
        LookupCase{"plain\n=notes.txt\n", "", "notes.txt", 0},
        LookupCase{"plain\n", "", "", 0},
        LookupCase{"plain\nmail=1\n", "p", "", npos},
        LookupCase{"plain\nmail=1\n", "MA", "", 1},
        // Prefix: the first line in file order, not the first in name order.
        LookupCase{"mailbox=1\nmail=2\nMAILER=3\n", "mail", "2", 0},
        LookupCase{"mailbox=1\nmail=2\nMAILER=3\n", "maile", "", 2},
        LookupCase{"b=1\nab=2\na=3\n", "A", "3", 1},
        LookupCase{"mail=1\n", "mailz", "", npos},
        LookupCase{"mail=1\n", "mai", "", 0},
        LookupCase{"a=b=c\n", "a=b", "", npos},
        // A NUL in the query is a character no name holds.
        LookupCase{"mail=1\n", "mail\0"s, "", npos},
        LookupCase{"", "", "", npos},
        LookupCase{"", "a", "", npos}));

TEST(EntryList, DefaultConstructedIsEmpty) {
  const EntryList list;
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.ValueOf(""), "");
  EXPECT_EQ(list.FindPrefix(""), npos);
  EXPECT_EQ(list.FindPrefix("a"), npos);
}

// Only the names are kept: a value is read back where its line is, also
// for lines far apart, lines longer than one piece the file is read in, and a
// CR LF split between two pieces.
TEST(EntryListLoad, ValuesAreReadBackFromTheirLines) {
  std::string text;
  for (int i = 0; text.size() < 3 * LineReader::kChunk; ++i) {
    text += "entry" + std::to_string(i) + "=/srv/" + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  }
  // A CR LF whose CR is the last byte of the first piece.
  text.resize(LineReader::kChunk - 20);
  text += "\r\nsplit=";
  text.resize(LineReader::kChunk - 1, 'v');  // eleven of them
  text += "\r\nlong=" + std::string(2 * LineReader::kChunk + 5, 'w') + "\nlast=end";
  test::TempDir dir;
  const EntryList reference(text, Utf8());
  const EntryList loaded = EntryList::Load(dir.Write("list.dat", text), Utf8());
  ASSERT_EQ(Names(loaded), Names(reference));
  // Every line of the first blocks a value is read back in, across their ends.
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(loaded.ValueOf("entry" + std::to_string(i)), "/srv/" + std::to_string(i)) << i;
  }
  for (std::size_t line = 0; line < loaded.Count(); line += 97) {
    const std::string name(loaded.Name(line));
    EXPECT_EQ(loaded.ValueOf(name), reference.ValueOf(name)) << name;
  }
  for (const char* name : {"split", "LONG", "last"}) {
    EXPECT_EQ(loaded.ValueOf(name), reference.ValueOf(name)) << name;
  }
  EXPECT_EQ(loaded.ValueOf("split"), std::string(11, 'v'));
  EXPECT_EQ(loaded.ValueOf("long").size(), 2 * LineReader::kChunk + 5);
  EXPECT_EQ(loaded.ValueOf("last"), "end");
}

// A value is what the file says when it is asked for: a file changed since
// the load is read as it is now (the names shown stay those loaded). Asked at
// every keystroke, it is looked for only at the entry's place, and a place
// that no longer holds the name gives no answer rather than a read of the
// whole file.
TEST(EntryListLoad, AValueComesFromTheFileAsItIsNow) {
  struct Case {
    const char* what;
    std::string now;    // the file's content after the load of "a=1\nmail=/var/mail\nz=2\n"
    std::string value;  // ValueOf("MAIL")
    std::optional<std::string> atItsPlace;  // ValueAtItsPlace("MAIL")
  } cases[] = {
      {"the value changed in its place", "a=1\nmail=/var/post\nz=2\n", "/var/post", "/var/post"},
      {"lines added before it", "new=0\nnewer=0\na=1\nmail=/var/mail\n", "/var/mail", std::nullopt},
      {"an earlier line now has the name", "Mail=/first\na=1\nmail=/var/mail\n", "/first", std::nullopt},
      {"the line is gone", "a=1\nz=2\n", "", std::nullopt},
      {"the file is empty", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.Write("list.dat", "a=1\nmail=/var/mail\nz=2\n");
    const EntryList list = EntryList::Load(path, Utf8());
    EXPECT_EQ(list.ValueAtItsPlace("MAIL"), std::optional<std::string>("/var/mail")) << "unchanged";
    std::filesystem::remove(path);  // another file: another identity, whatever the clock says
    dir.Write("list.dat", c.now);
    EXPECT_EQ(list.ValueOf("MAIL"), c.value) << c.what;
    EXPECT_EQ(list.ValueAtItsPlace("MAIL"), c.atItsPlace) << c.what;
    EXPECT_EQ(list.ValueAtItsPlace("other"), std::optional<std::string>("")) << c.what << ": not a name of the list";
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "mail", "z"})) << c.what;
  }
}

// A list whose file is gone cannot give a value: the error names the file.
TEST(EntryListLoad, AValueOfAListWhoseFileIsGoneIsAnErrorNamingIt) {
  test::TempDir dir;
  const std::string path = dir.Write("list.dat", "mail=/var/mail\n");
  const EntryList list = EntryList::Load(path, Utf8());
  std::filesystem::remove(path);
  try {
    list.ValueOf("mail");
    ADD_FAILURE() << "a value without its file";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::error_code(ENOENT, std::generic_category()));
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_EQ(list.ValueOf("other"), "") << "a name that is not there needs no file";
  EXPECT_EQ(list.FindPrefix("MA"), 0u);
}

// The index is built on first use; whatever starts it, the answers are the same.
TEST(EntryList, IndexBuiltOnFirstUseWhateverStartsIt) {
  const std::string text = "zeta=1\nMailer=2\nmail=3\nMAIL=4\nalpha=5\n";
  const auto expectAnswers = [](const EntryList& list, const char* how) {
    EXPECT_EQ(list.ValueOf("mail"), "3") << how;
    EXPECT_EQ(list.FindPrefix("MAI"), 1u) << how;
    EXPECT_EQ(list.FindPrefix("b"), npos) << how;
    EXPECT_EQ(list.Name(4), "alpha") << how;
  };
  {
    const EntryList list(text, Utf8());
    list.PrepareLookups();
    list.PrepareLookups();  // a second call changes nothing
    expectAnswers(list, "after PrepareLookups");
  }
  {
    EntryList first(text, Utf8());
    const EntryList moved(std::move(first));
    expectAnswers(moved, "moved before the first lookup");
    EntryList assigned;
    assigned = EntryList(text, Utf8());
    expectAnswers(assigned, "move-assigned");
  }
  {
    const EntryList list(text, Utf8());
    std::string values[2];
    std::size_t lines[2] = {};
    std::thread other([&] {
      values[1] = list.ValueOf("MAIL");
      lines[1] = list.FindPrefix("al");
    });
    values[0] = list.ValueOf("MAIL");
    lines[0] = list.FindPrefix("al");
    other.join();
    EXPECT_EQ(values[0], "3");
    EXPECT_EQ(values[1], "3");
    EXPECT_EQ(lines[0], 4u);
    EXPECT_EQ(lines[1], 4u);
  }
  const EntryList empty;
  empty.PrepareLookups();
  EXPECT_EQ(empty.ValueOf(""), "");
}

// ---------------------------------------------------------------------------
// Code pages

TEST(EntryList, Utf8NamesFoldCharacterByCharacter) {
  const EntryList list(
      "Ａｂｃ=fullwidth\n"
      "Éclair=e-acute\n"
      "ΣΟΦΙΑ=greek\n"
      "ſtop=long-s\n"
      "\xFF=invalid\n",
      Utf8());
  struct Probe {
    std::string query;
    std::string value;
    std::size_t prefixLine;
    bool wineDiffers = false;  // Wine's case table leaves ſ as it is; glibc makes it S
  };
  const Probe probes[] = {
      {"ａＢＣ", "fullwidth", 0}, {"ａ", "", 0},          {"éCLAIR", "e-acute", 1},
      {"é", "", 1},                {"E", "", npos},        {"σοφια", "greek", 2},
      {"σοφ", "", 2},              {"STOP", "long-s", 3, true},  {"st", "", 3, true},
      {"\xFF", "invalid", 4},      {"\xFE", "", npos},
      // A lead byte alone is a character of its own, not the start of 'É'.
      {"\xC3", "", npos}};
  for (const Probe& p : probes) {
    if (p.wineDiffers && test::RunningUnderWine()) continue;
    EXPECT_EQ(list.ValueOf(p.query), p.value) << p.query;
    EXPECT_EQ(list.FindPrefix(p.query), p.prefixLine) << p.query;
  }
}

TEST(EntryList, Cp932NamesFoldWithoutTouchingTrailBytes) {
  const CodePage& cp = Cp932();
  const auto sjis = [&](const char* utf8) { return cp.FromUtf8(utf8); };
  // ア is 83 41 and ヂ is 83 61: their trail bytes are 'A' and 'a', which must
  // never be folded on their own. Ｂ (82 61) and ｂ (82 82) are one letter.
  const EntryList list(sjis("アイ=katakana\r\nＢｏｘ=box\r\nΑΒΓ=greek\r\nｱｲ=halfwidth\r\n"), cp);
  ASSERT_EQ(list.Count(), 4u);
  EXPECT_EQ(list.Name(0), sjis("アイ"));
  struct Probe {
    std::string query;
    std::string value;
    std::size_t prefixLine;
  };
  const Probe probes[] = {
      {sjis("アイ"), "katakana", 0}, {sjis("ヂイ"), "", npos},   {sjis("ア"), "", 0},
      {sjis("ヂ"), "", npos},        {sjis("ｂＯＸ"), "box", 1}, {sjis("ｂ"), "", 1},
      {sjis("αβγ"), "greek", 2},     {sjis("α"), "", 2},         {sjis("ｱｲ"), "halfwidth", 3},
      {"\x83", "", npos}};
  for (const Probe& p : probes) {
    EXPECT_EQ(list.ValueOf(p.query), p.value) << cp.ToUtf8(p.query);
    EXPECT_EQ(list.FindPrefix(p.query), p.prefixLine) << cp.ToUtf8(p.query);
  }
}

// ---------------------------------------------------------------------------
// Loading a file

TEST(EntryListLoad, ReadsTheFileAsItIs) {
  test::TempDir dir;
  const std::string path = dir.Write("list.dat", "mail=/usr/bin/mail\r\nMail=2\r\n=notes.txt");
  const EntryList list = EntryList::Load(path, Utf8());
  EXPECT_EQ(Names(list), (std::vector<std::string>{"mail", "Mail", ""}));
  EXPECT_EQ(list.ValueOf("MAIL"), "/usr/bin/mail");
  EXPECT_EQ(list.ValueOf(""), "notes.txt");
}

// Some megabytes: the file is read into mapped memory rather than the heap.
TEST(EntryListLoad, ReadsALargeFile) {
  test::TempDir dir;
  std::string text;
  const std::size_t lines = 200000;
  for (std::size_t i = 0; i < lines; ++i) {
    text += "entry" + std::to_string(i) + "=/usr/share/some/path/" + std::to_string(i);
    if (i + 1 < lines) text += "\r\n";  // the last line ends with the file
  }
  ASSERT_GT(text.size(), std::size_t{4} << 20);
  const EntryList list = EntryList::Load(dir.Write("large.dat", text), Utf8());
  ASSERT_EQ(list.Count(), lines);
  EXPECT_EQ(list.Name(lines - 1), "entry199999");
  EXPECT_EQ(list.ValueOf("ENTRY199999"), "/usr/share/some/path/199999");
  EXPECT_EQ(list.ValueOf("entry0"), "/usr/share/some/path/0");
  EXPECT_EQ(list.FindPrefix("Entry19999"), 19999u);
}

TEST(EntryListLoad, EmptyFileHasNoLines) {
  test::TempDir dir;
  EXPECT_EQ(EntryList::Load(dir.Write("empty.dat", ""), Utf8()).Count(), 0u);
}

void ExpectLoadFails(const std::string& path, std::error_code error) {
  try {
    EntryList::Load(path, Utf8());
    ADD_FAILURE() << "no error for " << path;
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), error) << e.what();
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

void ExpectLoadFails(const std::string& path, int error) {
  ExpectLoadFails(path, std::error_code(error, std::generic_category()));
}

// The error the system gives for reading `path` (a directory, say): what
// loading it must pass on.
std::error_code ReadingError(const std::string& path) {
  try {
    platform::ReadWholeFile(path);
  } catch (const std::system_error& e) {
    return e.code();
  }
  ADD_FAILURE() << "reading " << path << " succeeded";
  return {};
}

TEST(EntryListLoad, ErrorsNameThePath) {
  test::TempDir dir;
  ExpectLoadFails(dir.File("missing.dat"), ENOENT);
  ExpectLoadFails(dir.Path(), ReadingError(dir.Path()));  // EISDIR on POSIX
}

TEST(EntryListLoad, RefusesFilesOf4GiBOrMore) {
  test::TempDir dir;
  const std::string path = dir.Write("huge.dat", "a=1\n");
  // Sparse: no disk space or reading is needed, the size is refused first.
  std::filesystem::resize_file(path, (std::uintmax_t{1} << 32) + 1);
  ExpectLoadFails(path, EFBIG);
}

// ---------------------------------------------------------------------------
// The index against a plain scan

// "name starts with prefix ignoring case", character by character.
bool StartsWithFolded(const CodePage& cp, std::string_view name, std::string_view prefix) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (j < prefix.size()) {
    if (i >= name.size()) return false;
    std::size_t a = 0;
    std::size_t b = 0;
    if (cp.FoldedChar(name, i, &a) != cp.FoldedChar(prefix, j, &b)) return false;
    i += a;
    j += b;
  }
  return true;
}

struct Line {
  std::string name;
  bool hasEquals;
};

// Names from a few characters that collide ignoring case in different ways,
// with long shared beginnings, duplicates and lines without '='.
std::vector<Line> RandomLines(std::mt19937& random, const CodePage& cp, std::size_t count) {
  const std::vector<std::string> pieces = {"a", "A", "b", "B", "s", "S", "é", "É", "ſ", "ア",
                                           "ヂ", "Ｂ", "ｂ", "σ", "Σ", "1", " ", "_"};
  const std::vector<std::string> stems = {"", "", "", "LongSharedBeginning_", "longsharedbeginning_X",
                                          "ÉÉÉÉÉÉÉÉ"};
  std::vector<Line> lines;
  for (std::size_t i = 0; i < count; ++i) {
    if (!lines.empty() && random() % 8 == 0) {
      lines.push_back(lines[random() % lines.size()]);  // duplicate
      continue;
    }
    std::string utf8 = stems[random() % stems.size()];
    const std::size_t length = random() % 7;
    for (std::size_t k = 0; k < length; ++k) utf8 += pieces[random() % pieces.size()];
    std::string name = cp.FromUtf8(utf8);
    if (random() % 10 == 0) name = "\xFF" + name;  // an invalid byte in either page
    lines.push_back(Line{name, random() % 16 != 0});
  }
  return lines;
}

// Some names with each character's case flipped at random, cut at a random
// character; some random strings of the pieces.
std::string RandomQuery(std::mt19937& random, const CodePage& cp, const std::vector<Line>& lines) {
  const std::string& name = lines[random() % lines.size()].name;
  std::string utf8 = cp.ToUtf8(name);
  if (random() % 4 == 0) {
    for (char& c : utf8) {
      if (random() % 2 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  std::string query = cp.FromUtf8(utf8);
  if (name.find('\xFF') != std::string::npos) query = name;  // ToUtf8 would lose the byte
  std::size_t cut = query.size();
  if (random() % 2 && !query.empty()) {
    cut = 0;
    const std::size_t chars = random() % 12;
    for (std::size_t k = 0; k < chars && cut < query.size(); ++k) cut += cp.CharLength(query, cut);
  }
  query.resize(cut);
  if (random() % 8 == 0) query += cp.FromUtf8("ア");
  return query;
}

void CompareWithScan(const CodePage& cp, unsigned seed) {
  std::mt19937 random(seed);
  const std::vector<Line> lines = RandomLines(random, cp, 3000);
  const char* const breaks[] = {"\n", "\r\n", "\r"};
  std::string text;
  std::vector<std::string> expectedNames;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t lineStart = text.size();
    text += lines[i].name;
    if (lines[i].hasEquals) text += "=v" + std::to_string(i) + (i % 3 ? "=x" : "");
    const char* lineBreak = breaks[random() % 3];
    // An empty line ended by LF right after a CR would make one CR LF.
    if (text.size() == lineStart && lineStart > 0 && text.back() == '\r') lineBreak = "\r";
    text += lineBreak;
    expectedNames.push_back(lines[i].hasEquals ? lines[i].name : "");
  }
  const EntryList list(text, cp);
  ASSERT_EQ(Names(list), expectedNames);

  for (int round = 0; round < 1500; ++round) {
    const std::string query = RandomQuery(random, cp, lines);
    std::size_t firstPrefix = query.empty() ? 0 : npos;
    std::string value;
    for (std::size_t i = lines.size(); i-- > 0;) {
      if (!lines[i].hasEquals) continue;
      if (!StartsWithFolded(cp, lines[i].name, query)) continue;
      if (!query.empty()) firstPrefix = i;
      if (StartsWithFolded(cp, query, lines[i].name)) value = "v" + std::to_string(i) + (i % 3 ? "=x" : "");
    }
    ASSERT_EQ(list.FindPrefix(query), firstPrefix) << "query " << cp.ToUtf8(query);
    ASSERT_EQ(list.ValueOf(query), value) << "query " << cp.ToUtf8(query);
    // Completion and lookup agree: the line found by prefix has that name.
    if (firstPrefix != npos && !query.empty()) {
      EXPECT_TRUE(StartsWithFolded(cp, list.Name(firstPrefix), query));
    }
  }
}

TEST(EntryListIndex, AgreesWithAPlainScanUtf8) {
  for (unsigned seed = 1; seed <= 3; ++seed) CompareWithScan(Utf8(), seed);
}

TEST(EntryListIndex, AgreesWithAPlainScanCp932) {
  for (unsigned seed = 11; seed <= 13; ++seed) CompareWithScan(Cp932(), seed);
}

// A window builds the index of a long list on a thread of its own; keys typed
// meanwhile look names up in the lines themselves. The answers must be the
// index's.
TEST(EntryListIndex, LookupsWhileTheIndexIsBuiltElsewhereGiveTheSameAnswers) {
  std::mt19937 random(7);
  std::string text;
  std::vector<std::string> names;
  for (int i = 0; i < 300000; ++i) {
    std::string name;
    for (int k = 0; k < 6; ++k) name += static_cast<char>('a' + random() % 26);
    if (i % 5 == 0) name[0] = static_cast<char>(name[0] - 'a' + 'A');
    names.push_back(name);
    text += name + (i % 97 == 0 ? "\n" : "=v" + std::to_string(i) + "\n");
  }
  const EntryList reference(text, Utf8());
  reference.PrepareLookups();
  std::vector<std::string> queries = {"", "zzzzzzz", "q", "Mq", "ab", "ZYX", "m=", "\xE3\x81\x82"};
  for (int i = 0; i < 40; ++i) {
    const std::string& name = names[random() % names.size()];
    queries.push_back(name.substr(0, 1 + random() % name.size()));
  }

  const auto list = std::make_shared<const EntryList>(text, Utf8());
  std::thread builder = EntryList::PrepareLookupsOnThread(list);
  for (const std::string& query : queries) {
    EXPECT_EQ(list->FindPrefix(query), reference.FindPrefix(query)) << query;
    EXPECT_EQ(list->ValueOf(query), reference.ValueOf(query)) << query;
  }
  builder.join();
  for (const std::string& query : queries) {
    EXPECT_EQ(list->FindPrefix(query), reference.FindPrefix(query)) << query;
  }
}

// Every window over a list kept between windows asks for its index to be
// prepared: only the first call starts a thread, so no later window waits
// for (or joins) a thread that builds an index it did not ask for.
TEST(EntryListIndex, OneThreadPerListBuildsItsIndex) {
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "name" + std::to_string(i) + "=value\n";
  const auto list = std::make_shared<const EntryList>(text, Utf8());
  std::thread first = EntryList::PrepareLookupsOnThread(list);
  EXPECT_TRUE(first.joinable());
  std::thread meanwhile = EntryList::PrepareLookupsOnThread(list);
  EXPECT_FALSE(meanwhile.joinable()) << "a second thread while the first builds";
  first.join();
  EXPECT_FALSE(EntryList::PrepareLookupsOnThread(list).joinable()) << "a thread for a built index";
  EXPECT_EQ(list->FindPrefix("name199999"), 199999u);

  // The index a lookup built, and no list at all.
  const auto looked = std::make_shared<const EntryList>(text, Utf8());
  EXPECT_EQ(looked->ValueOf("name7"), "value");
  EXPECT_FALSE(EntryList::PrepareLookupsOnThread(looked).joinable());
  EXPECT_FALSE(EntryList::PrepareLookupsOnThread(nullptr).joinable());
}

}  // namespace
}  // namespace dartlaunch
