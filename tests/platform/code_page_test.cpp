/*
 * Checks how CodePage turns bytes into characters: the names it accepts, where characters end, how
 * case is folded, and what conversion to and from UTF-8 gives. Most tests walk a table whose rows
 * name a page, an input and the expected result, and SCOPED_TRACE puts the row's description into
 * a failure message. The three pages used by the tables are built on first use and shared by the
 * tests through const references. Malformed input gets as much attention as valid text.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/system.h"

namespace dartlaunch {
namespace {

// Tables store the address of this function, not a page, so the page is built when a row first
// calls it. A constructor that throws then fails inside a test instead of before main.
const CodePage& Utf8() {
  static const CodePage page("UTF-8");
  return page;
}
const CodePage& Cp932() {
  static const CodePage page("CP932");
  return page;
}
const CodePage& Latin1() {
  static const CodePage page("ISO-8859-1");
  return page;
}

// The folded value of the one character that makes up `text`; fails the test
// when `text` is more or less than one character.
char32_t FoldWhole(const CodePage& page, const std::string& text) {
  // A wrong length is recorded as a failure but the folded value is still returned, so the
  // caller's comparison runs too. ASSERT_EQ would not compile here, because it returns without a
  // value.
  std::size_t length = 0;
  const char32_t folded = page.FoldedChar(text, 0, &length);
  EXPECT_EQ(length, text.size()) << "not one character: " << ::testing::PrintToString(text);
  return folded;
}

TEST(CodePageName, SpellingsAreCanonicalised) {
  struct Case {
    const char* given;
    const char* name;
    bool utf8;
    bool doubleByte;
  };
  // Case, hyphens and underscores in the given name do not matter, and the Shift_JIS aliases all
  // end up as CP932. UTF-8 is not counted as double-byte although its characters may take several
  // bytes.
  const Case cases[] = {
      {"utf-8", "UTF-8", true, false},          {"UTF8", "UTF-8", true, false},
      {"cp932", "CP932", false, true},          {"Shift_JIS", "CP932", false, true},
      {"SJIS", "CP932", false, true},           {"windows-31j", "CP932", false, true},
      {"MS_KANJI", "CP932", false, true},       {"iso-8859-1", "ISO-8859-1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const CodePage page(c.given);
    EXPECT_EQ(page.Name(), c.name);
    EXPECT_EQ(page.IsUtf8(), c.utf8);
    EXPECT_EQ(page.IsDoubleByte(), c.doubleByte);
  }
}

TEST(CodePageName, UnknownNameThrows) {
  // The constructor reports an unknown name by throwing; falling back to another page is left to
  // CodePage::Active().
  EXPECT_THROW(CodePage("NO-SUCH-CHARSET-42"), std::invalid_argument);
}

TEST(CodePageName, SurvivesAMove) {
  CodePage moved(CodePage("sjis"));
  EXPECT_EQ(moved.Name(), "CP932");
  moved = CodePage("utf8");
  EXPECT_EQ(moved.Name(), "UTF-8");
  // The length shows that decoding moved along with the name: C3 A9 is one two-byte character in
  // UTF-8, while in CP932 the byte C3 is a half-width kana of its own, which would give 1.
  EXPECT_EQ(moved.CharLength("\xC3\xA9", 0), 2u);
}

struct FoldCase {
  const CodePage& (*page)();
  const char* what;
  std::string a;
  std::string b;
  bool same;
  bool wineDiffers = false;  // Wine's case table gives another answer (see the case)
};

TEST(CodePageFold, CharactersEqualIgnoringCaseExactly) {
  // The rows with "same" false guard against folding too much. For instance, 83 61 and 83 41
  // differ only in a trail byte that looks like 'a' and 'A'; folding byte by byte would make both
  // 83 41 and the two kana equal.
  const FoldCase cases[] = {
      {Utf8, "ASCII", "a", "A", true},
      {Utf8, "ASCII other letter", "a", "B", false},
      {Utf8, "digit is itself", "1", "1", true},
      {Utf8, "e acute", "\xC3\xA9", "\xC3\x89", true},                   // é É
      {Utf8, "accent matters", "\xC3\xA9", "E", false},                  // é E
      {Utf8, "full-width a", "\xEF\xBD\x81", "\xEF\xBC\xA1", true},      // ａ Ａ
      {Utf8, "full-width is not ASCII", "\xEF\xBC\xA1", "A", false},     // Ａ A
      {Utf8, "Greek alpha", "\xCE\xB1", "\xCE\x91", true},               // α Α
      // Wine's CharUpperBuffW leaves ς as it is where glibc makes it Σ (what
      // Windows makes of it is not checked here).
      {Utf8, "Greek final sigma", "\xCF\x82", "\xCE\xA3", true, true},   // ς Σ
      {Utf8, "Cyrillic zhe", "\xD0\xB6", "\xD0\x96", true},              // ж Ж
      {Utf8, "Cyrillic yo", "\xD1\x91", "\xD0\x81", true},               // ё Ё
      {Utf8, "kana has no case", "\xE3\x81\x82", "\xE3\x82\xA2", false}, // あ ア
      {Utf8, "outside the BMP", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80", true},  // Deseret
      {Cp932, "ASCII", "z", "Z", true},
      {Cp932, "full-width a", "\x82\x81", "\x82\x60", true},             // ａ Ａ
      {Cp932, "full-width is not ASCII", "\x82\x60", "A", false},
      {Cp932, "Greek alpha", "\x83\xBF", "\x83\x9F", true},              // α Α
      {Cp932, "Cyrillic zhe", "\x84\x77", "\x84\x47", true},             // ж Ж
      {Cp932, "Cyrillic yo", "\x84\x76", "\x84\x46", true},              // ё Ё
      {Cp932, "trail 'a' vs trail 'A'", "\x83\x61", "\x83\x41", false},  // ヂ ア
      {Cp932, "half-width kana", "\xB1", "\xB1", true},                  // ｱ
      {Cp932, "half-width kana differ", "\xB1", "\xB6", false},          // ｱ ｶ
      {Latin1, "e acute", "\xE9", "\xC9", true},                         // é É
      {Latin1, "ASCII", "q", "Q", true},
  };
  for (const FoldCase& c : cases) {
    SCOPED_TRACE(c.page().Name() + ": " + c.what);
    // Only the marked row is skipped, and only under Wine; on other systems it is still compared.
    if (c.wineDiffers && test::RunningUnderWine()) continue;
    EXPECT_EQ(FoldWhole(c.page(), c.a) == FoldWhole(c.page(), c.b), c.same);
  }
}

TEST(CodePageFold, Cp932PairsFoldToTheirUnicodeUpperCase) {
  // ａ, α and ж fold to the code points of Ａ, Α and Ж; no byte of the pair
  // is mapped on its own.
  EXPECT_EQ(FoldWhole(Cp932(), "\x82\x81"), U'\uFF21');
  EXPECT_EQ(FoldWhole(Cp932(), "\x83\xBF"), U'\u0391');
  EXPECT_EQ(FoldWhole(Cp932(), "\x84\x77"), U'\u0416');
  // The same letter read from UTF-8 must give the value it gave from CP932, so folded values are
  // code points and not bytes of the page.
  EXPECT_EQ(FoldWhole(Utf8(), "\xEF\xBD\x81"), U'\uFF21');
}

struct LengthCase {
  const CodePage& (*page)();
  const char* what;
  std::string text;
  std::vector<std::size_t> lengths;  // of the characters, in order
};

TEST(CodePageLength, CharactersSplitAtTheirBoundaries) {
  // Some literals are split, as in "\x80" "a", because a hex escape takes every hex digit that
  // follows and would swallow the 'a'. The lengths of a row add up to the size of its text. In
  // "a\xE8\xA1" the E8 announces three bytes but only two remain, so E8 and A1 count as one each.
  const LengthCase cases[] = {
      {Utf8, "ASCII", "ab", {1, 1}},
      {Utf8, "2, 3 and 4 bytes", "\xC3\xA9\xE8\xA1\xA8\xF0\x9F\x98\x80", {2, 3, 4}},  // é 表 😀
      {Utf8, "stray continuation", "\x80" "a", {1, 1}},
      {Utf8, "truncated at end", "a\xE8\xA1", {1, 1, 1}},
      {Utf8, "overlong slash", "\xC0\xAF", {1, 1}},
      {Utf8, "overlong 3-byte", "\xE0\x80\xAF", {1, 1, 1}},
      {Utf8, "surrogate", "\xED\xA0\x80", {1, 1, 1}},
      {Utf8, "above U+10FFFF", "\xF4\x90\x80\x80", {1, 1, 1, 1}},
      {Utf8, "byte FF", "\xFF" "a", {1, 1}},
      {Cp932, "so, 5C trail", "\x83\x5C" "a", {2, 1}},                    // ソa
      {Cp932, "hyou, 5C trail", "\\\x95\x5C\\", {1, 2, 1}},               // \表\ .
      {Cp932, "trail 'a'", "\x83\x61" "a", {2, 1}},                       // ヂa
      {Cp932, "trail 0x80 and 0xFC", "\x81\x80\xFC\xFC", {2, 2}},
      {Cp932, "half-width kana", "\xB1\xB2", {1, 1}},                     // ｱｲ
      {Cp932, "lead at end", "a\x83", {1, 1}},
      {Cp932, "lead before a blank", "\x83 \x83\x7F", {1, 1, 1, 1}},      // 0x20, 0x7F no trails
      {Cp932, "lead before FD", "\x83\xFD", {1, 1}},
      {Cp932, "unmapped but well formed", "\x85\x40", {2}},
      {Latin1, "all single", "\xE9\x83\x5C", {1, 1, 1}},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.page().Name() + ": " + c.what);
    std::vector<std::size_t> byCharLength;
    std::vector<std::size_t> byFoldedChar;
    // The body pushes a length before the step reads back(), so back() is never called on an empty
    // vector. FoldedChar is asked at the same positions, which makes the two lists comparable item
    // by item. A length of 0 would keep the loop from ending.
    for (std::size_t pos = 0; pos < c.text.size(); pos += byCharLength.back()) {
      byCharLength.push_back(c.page().CharLength(c.text, pos));
      std::size_t length = 0;
      c.page().FoldedChar(c.text, pos, &length);
      byFoldedChar.push_back(length);
    }
    EXPECT_EQ(byCharLength, c.lengths);
    EXPECT_EQ(byFoldedChar, c.lengths);
  }
}

TEST(CodePageFold, InvalidBytesEqualOnlyThemselves) {
  struct Case {
    const CodePage& (*page)();
    std::string bytes;  // one invalid byte first
  };
  const Case cases[] = {
      {Utf8, "\xFF"}, {Utf8, "\xC3"}, {Utf8, "\x80"}, {Utf8, "\xE8\xA1"},
      {Cp932, "\x83"}, {Cp932, "\x83 "}, {Cp932, "\xFF"}, {Cp932, "\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page().Name() + ": " + ::testing::PrintToString(c.bytes));
    // Plain char may be signed, and then FF would be added as -1 instead of 255.
    const auto byte = static_cast<unsigned char>(c.bytes[0]);
    std::size_t length = 0;
    // Code points end at 10FFFF, so an invalid byte gets a value no character can have: FF becomes
    // 1100FF.
    EXPECT_EQ(c.page().FoldedChar(c.bytes, 0, &length), char32_t{0x110000} + byte);
    EXPECT_EQ(length, 1u);
  }
  // Two different invalid bytes, and an invalid byte and the character it
  // would begin, differ.
  EXPECT_NE(FoldWhole(Utf8(), "\xFE"), FoldWhole(Utf8(), "\xFF"));
  // An unmapped pair is still one two-byte character, and its value must keep both bytes apart
  // from other pairs.
  EXPECT_NE(FoldWhole(Cp932(), "\x85\x40"), FoldWhole(Cp932(), "\x85\x41"));  // unmapped pairs
  EXPECT_NE(FoldWhole(Cp932(), "\x85\x40"), FoldWhole(Cp932(), "\x40"));
}

struct ConversionCase {
  const char* what;
  std::string utf8;
  std::string cp932;
};

TEST(CodePageConversion, Cp932RoundTrips) {
  // Each row is checked in both directions, so it holds only text with an exact counterpart in
  // both encodings. In the path row, 95 5C must become one character while the 5C bytes around it
  // stay backslashes.
  const ConversionCase cases[] = {
      {"ASCII with backslash and tilde", "C:\\a~b", "C:\\a~b"},
      {"5C trail bytes", "\xE3\x82\xBD\xE8\xA1\xA8", "\x83\x5C\x95\x5C"},           // ソ表
      {"path with a 5C trail", "C:\\\xE8\xA1\xA8\\x", "C:\\\x95\x5C\\x"},           // C:\表\x
      {"full-width", "\xEF\xBD\x81\xEF\xBC\xA1", "\x82\x81\x82\x60"},               // ａＡ
      {"Greek and Cyrillic", "\xCE\xB1\xD0\x96", "\x83\xBF\x84\x47"},               // αЖ
      {"half-width kana", "\xEF\xBD\xB1\xEF\xBD\xB2", "\xB1\xB2"},                   // ｱｲ
      {"NEC extension", "\xE2\x91\xA0", "\x87\x40"},                               // ①
      {"empty", "", ""},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Cp932().ToUtf8(c.cp932), c.utf8);
    EXPECT_EQ(Cp932().FromUtf8(c.utf8), c.cp932);
  }
}

TEST(CodePageConversion, BadInputIsReplacedNotDropped) {
  struct Case {
    const CodePage& (*page)();
    const char* what;
    std::string in;
    std::string toUtf8;    // ToUtf8(in)
  };
  const std::string fffd = "\xEF\xBF\xBD";
  // The number of replacements follows the character boundaries: the unmapped pair 85 40 gives one
  // U+FFFD, whereas FF E8 A1 in UTF-8 gives three, one for each byte.
  const Case toCases[] = {
      {Cp932, "lead at end", "a\x83", "a" + fffd},
      {Cp932, "lead before a blank", "\x83 b", fffd + " b"},
      {Cp932, "unmapped pair is one character", "\x85\x40" "a", fffd + "a"},
      {Cp932, "undefined single byte", "\xFF", fffd},
      {Utf8, "invalid bytes one by one", "x\xFF\xE8\xA1y", "x" + fffd + fffd + fffd + "y"},
      {Utf8, "valid text unchanged", "\xE8\xA1\xA8", "\xE8\xA1\xA8"},
      {Latin1, "every byte is a character", "\xE9\x80", "\xC3\xA9\xC2\x80"},
  };
  for (const Case& c : toCases) {
    SCOPED_TRACE(c.page().Name() + ": " + c.what);
    EXPECT_EQ(c.page().ToUtf8(c.in), c.toUtf8);
  }

  // In this direction the replacement is '?', one for each character the page lacks, so the four
  // bytes of the emoji give a single '?'. Invalid UTF-8 gives one for each byte, even when the
  // target page is UTF-8 itself: C3 before '(' is replaced and the '(' is kept.
  const Case fromCases[] = {  // toUtf8 holds FromUtf8(in) here
      {Cp932, "not in CP932", "a\xC3\xA9" "b\xF0\x9F\x98\x80", "a?b?"},  // é, 😀
      {Cp932, "invalid UTF-8", "\xFF\xE8\xA1" "a", "???a"},
      {Utf8, "invalid UTF-8", "\xC3(\xE8\xA1\xA8", "?(\xE8\xA1\xA8"},
      {Latin1, "not in Latin-1", "\xC3\xA9\xE8\xA1\xA8", "\xE9?"},
  };
  for (const Case& c : fromCases) {
    SCOPED_TRACE(c.page().Name() + ": " + c.what);
    EXPECT_EQ(c.page().FromUtf8(c.in), c.toUtf8);
  }
}

}  // namespace
}  // namespace dartlaunch
