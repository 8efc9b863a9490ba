/*
 * Checks the text functions that search, compare, replace and shorten byte strings according to a
 * code page. The tables run mostly on UTF-8 and CP932, because a CP932 character can end in a byte
 * that looks like a backslash or a letter, which a search by bytes would match wrongly. Case is
 * ignored by some functions and respected by others, and lengths and positions are in bytes. The
 * two code page objects are shared by the tests, and a separate byte-wise search serves as a
 * yardstick for plain text.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/system.h"

namespace dartlaunch {
namespace {

// Built on the first call and kept until the program ends, so references to it stay valid. Tables
// can store the function itself and call it per row.
const CodePage& Utf8() {
  static const CodePage page("UTF-8");
  return page;
}
const CodePage& Cp932() {
  static const CodePage page("CP932");
  return page;
}

// The result of MatchPrefixText when nothing matches. Zero can't serve for that, since an empty
// prefix matches with length 0.
constexpr std::size_t npos = std::string_view::npos;

// CP932 bytes used below: ソ = 83 5C and 表 = 95 5C end in the byte of "\";
// ヂ = 83 61 ends in "a"; ａ = 82 81, Ａ = 82 60, Ｂ = 82 61 (ends in "a").

TEST(ReverseStr, ReversesBytes) {
  EXPECT_EQ(ReverseStr(""), "");
  EXPECT_EQ(ReverseStr("a"), "a");
  EXPECT_EQ(ReverseStr("C:\\ab"), "ba\\:C");
  EXPECT_EQ(ReverseStr("\x83\x5C" "x"), "x\x5C\x83");  // bytes, not characters
}

// The position as the two programs first computed it: the first occurrence of
// the reversed pattern in the reversed text, at 1-based p, gives
// length(text) - p - length(pattern) + 2.
std::size_t ReversedSearchPos(const std::string& pattern, const std::string& text) {
  // For "ab" in "abxab" the reversed pattern "ba" is found at 0 in "baxba", so p is 1 and the
  // result is 5 - 1 - 2 + 2 = 4, the 1-based start of the last "ab".
  const std::size_t found = ReverseStr(text).find(ReverseStr(pattern));
  // Positions count from 1, which leaves 0 free to mean not found.
  if (found == std::string::npos) return 0;
  const std::size_t p = found + 1;
  return text.size() - p - pattern.size() + 2;
}

TEST(LastPos, PlainTextAgreesWithTheReversedSearch) {
  struct Case {
    std::string pattern;
    std::string text;
    std::size_t expected;
  };
  const Case cases[] = {
      {"\\", "C:\\Docs\\a.txt", 8},
      {"\\", "C:\\", 3},
      {"\\", "\\", 1},
      {"\\", "a.txt", 0},
      {"/", "/usr/bin/xdg-open", 9},
      {"ab", "abxab", 4},
      {"aa", "aaaa", 3},  // overlapping: the last start
      {"abc", "ab", 0},    // pattern longer than text
      {"A", "aaa", 0},     // exact comparison, not ignoring case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " in " + c.text);
    EXPECT_EQ(LastPos(c.pattern, c.text, Utf8()), c.expected);
    // Confirms the table's own numbers by an independent calculation. That works only for text
    // without double-byte characters, where bytes and characters are the same.
    EXPECT_EQ(ReversedSearchPos(c.pattern, c.text), c.expected);
    EXPECT_EQ(LastPos(c.pattern, c.text, Cp932()), c.expected);
  }
}

TEST(LastPos, EmptyPatternOrTextFindsNothing) {
  // An empty pattern needs a rule of its own: the reversed search would find it at once and return
  // 3 - 1 - 0 + 2 = 4, a position past the end of "abc".
  EXPECT_EQ(LastPos("", "abc", Utf8()), 0u);
  EXPECT_EQ(LastPos("", "", Utf8()), 0u);
  EXPECT_EQ(LastPos("\\", "", Cp932()), 0u);
}

// A match must start and end on character boundaries. In C:\dir\ソ the last separator is byte 7;
// byte 9 is also 5C, but it belongs to the character that starts at byte 8.
TEST(LastPos, NeverMatchesInsideADoubleByteCharacter) {
  struct Case {
    const char* what;
    std::string pattern;
    std::string text;
    std::size_t expected;
  };
  const Case cases[] = {
      {"so ends the name", "\\", "C:\\dir\\\x83\x5C", 7},   // C:\dir\ソ
      {"hyou is the name", "\\", "\x95\x5C", 0},            // 表
      {"hyou then a separator", "\\", "C:\\\x95\x5C\\x", 6},  // C:\表\x
      {"trail 'a'", "a", "a\x83\x61", 1},                   // aヂ
      {"lead byte alone", "\x83", "\x83\x5C", 0},           // first half of ソ
      {"pair found whole", "\x83\x5C", "\x83\x5C\x83\x5C", 3},
      {"pair straddling two characters", "\x5C\x83", "\x83\x5C\x83\x5C", 0},
      {"after an invalid lead", "\\", "\x83 \\", 3},        // 83 20 is no pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LastPos(c.pattern, c.text, Cp932()), c.expected);
  }
  // The byte-wise search would have split ソ: that is the fault mended here.
  EXPECT_EQ(ReversedSearchPos("\\", "C:\\dir\\\x83\x5C"), 9u);
}

struct SearchCase {
  const CodePage& (*page)();
  const char* what;
  // Text comes before pattern here and in the call to ContainsText, while LastPos takes the
  // pattern first.
  std::string text;
  std::string pattern;
  bool contains;
};

// An empty pattern counts as contained even in empty text, unlike LastPos, which reports nothing
// for it. Folding applies to whole characters: the trail byte 61 of ヂ is not the letter "a", so
// "A" is not found in it.
TEST(ContainsText, FindsCharactersIgnoringCase) {
  const SearchCase cases[] = {
      {Utf8, "macro other case", "xdg-open \"%p\"", "%P", true},
      {Utf8, "macro absent", "xdg-open", "%P", false},
      {Utf8, "half a macro", "50%", "%P", false},
      {Utf8, "empty pattern", "abc", "", true},
      {Utf8, "empty pattern, empty text", "", "", true},
      {Utf8, "empty text", "", "a", false},
      {Utf8, "accented", "\xC3\x89" "cole", "\xC3\xA9" "COLE", true},          // École / éCOLE
      {Utf8, "full-width", "x\xEF\xBC\xA1\xEF\xBC\xA2", "\xEF\xBD\x81\xEF\xBD\x82", true},  // ＡＢ / ａｂ
      {Utf8, "Greek", "\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB2\xCE\xB3", true},  // ΑΒΓ / βγ
      {Utf8, "Cyrillic", "\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xB8\xD1\x80", true},  // МИР / ир
      {Utf8, "lead byte of a character", "\xC3\xA9", "\xC3", false},
      {Utf8, "invalid byte finds itself", "a\xFF" "b", "\xFF" "B", true},
      {Cp932, "5C trail is no backslash", "C:\x83\x5C", "\\", false},          // C:ソ
      {Cp932, "trail 'a' is no letter", "\x83\x61", "A", false},               // ヂ
      {Cp932, "trail 'a' then 'a'", "\x83\x61" "a", "A", true},
      {Cp932, "full-width", "\x82\x60\x82\x61", "\x82\x81", true},             // ＡＢ / ａ
      {Cp932, "Cyrillic", "\x84\x47", "\x84\x77", true},                       // Ж / ж
      {Cp932, "pair across characters", "\x83\x5C\x83\x5C", "\x5C\x83", false},
      {Cp932, "macro behind a 5C trail", "\x95\x5C%p", "%P", true},           // 表%p
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.page().Name() + ": " + c.what);
    EXPECT_EQ(ContainsText(c.text, c.pattern, c.page()), c.contains);
  }
}

// The search goes on after the inserted text and doesn't look at the result again. That is why
// "%%PP" loses its middle "%P" and keeps the new "%P" formed by what remains, and why a
// replacement holding the macro doesn't loop.
TEST(ReplaceText, ReplacesEveryMatchAndNothingElse) {
  struct Case {
    const CodePage& (*page)();
    const char* what;
    std::string text;
    std::string pattern;
    std::string replacement;
    std::string expected;
  };
  const Case cases[] = {
      {Utf8, "both cases of the macro", "a %P b %p", "%P", "v", "a v b v"},
      {Utf8, "replacement holds the macro", "open %p and %P", "%P", "x%Py", "open x%Py and x%Py"},
      {Utf8, "replacement makes a new match", "%%PP", "%P", "", "%P"},
      {Utf8, "other text keeps its case", "Run \"%p\" NOW", "%P", "/Tmp/A b", "Run \"/Tmp/A b\" NOW"},
      {Utf8, "no match", "xdg-open", "%P", "v", "xdg-open"},
      {Utf8, "empty pattern replaces nothing", "abc", "", "x", "abc"},
      {Utf8, "left to right, not overlapping", "aaa", "AA", "b", "ba"},
      {Utf8, "removal", "AbBa", "b", "", "Aa"},
      {Utf8, "accented macro-like pattern", "\xC3\x89t\xC3\xA9", "\xC3\xA9", "e", "ete"},  // Été
      {Utf8, "invalid bytes pass through", "\xFF%p\xC3", "%P", "v", "\xFFv\xC3"},
      {Cp932, "5C trail is kept", "\x83\x5C\\%p", "\\", "/", "\x83\x5C/%p"},
      {Cp932, "trail 'a' is kept", "\x83\x61" "a", "A", "b", "\x83\x61" "b"},
      {Cp932, "CP932 value put in", "edit %p", "%P", "C:\\\x95\x5C", "edit C:\\\x95\x5C"},
      {Cp932, "full-width ignoring case", "\x82\x81\x82\x60", "\x82\x60", "A", "AA"},
      {Cp932, "lone lead byte passes through", "%p\x83", "%P", "v", "v\x83"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page().Name() + ": " + c.what);
    EXPECT_EQ(ReplaceText(c.text, c.pattern, c.replacement, c.page()), c.expected);
  }
}

// The length counts bytes of the text, not of the prefix, because folding can pair characters of
// different sizes. Dotless i takes two bytes and matches the one-byte "I", so a caller skipping
// the prefix must advance by 2.
TEST(MatchPrefixText, LengthIsOfTheMatchedText) {
  struct Case {
    const CodePage& (*page)();
    const char* what;
    std::string text;
    std::string prefix;
    std::size_t expected;
    bool wineDiffers = false;  // Wine's case table leaves ı as it is; glibc makes it I
  };
  const Case cases[] = {
      {Utf8, "ASCII", "Mail", "mA", 2},
      {Utf8, "whole text", "mail", "MAIL", 4},
      {Utf8, "prefix longer than text", "ma", "mail", npos},
      {Utf8, "mismatch", "mail", "mo", npos},
      {Utf8, "empty prefix", "mail", "", 0},
      {Utf8, "dotless i is longer than I", "\xC4\xB1x", "I", 2, true},         // ıx
      {Utf8, "accented", "\xC3\xA9t\xC3\xA9", "\xC3\x89T", 3},                 // été / ÉT
      {Cp932, "full-width", "\x82\x81x", "\x82\x60", 2},                       // ａx / Ａ
      {Cp932, "first half of a pair", "\x83\x5C" "x", "\x83", npos},          // ソx
      {Cp932, "trail 'a' is no letter", "\x83\x61", "\x83" "A", npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page().Name() + ": " + c.what);
    if (c.wineDiffers && test::RunningUnderWine()) continue;
    EXPECT_EQ(MatchPrefixText(c.text, c.prefix, c.page()), c.expected);
  }
}

// Folding single bytes would be wrong in CP932: turning the trail byte 61 into 41 would make ヂ
// equal to ア. Invalid bytes are compared as they are, so FF and FE differ.
TEST(SameText, EqualIgnoringCaseCharacterByCharacter) {
  struct Case {
    const CodePage& (*page)();
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {Utf8, "Mail", "mAIL", true},
      {Utf8, "mail", "mails", false},
      {Utf8, "mails", "mail", false},
      {Utf8, "", "", true},
      {Utf8, "", "a", false},
      {Utf8, "\xC3\x80\xC3\x89\xC3\x8E", "\xC3\xA0\xC3\xA9\xC3\xAE", true},   // ÀÉÎ / àéî
      {Utf8, "\xCE\xA9\xD0\xB4", "\xCF\x89\xD0\x94", true},                   // Ωд / ωД
      {Utf8, "\xFF", "\xFE", false},
      {Cp932, "\x82\x81\x82\x82", "\x82\x60\x82\x61", true},                   // ａｂ / ＡＢ
      {Cp932, "\x83\x61", "\x83\x41", false},                                  // ヂ / ア
      {Cp932, "\x83\x5C", "\x83\x5C", true},
  };
  for (const Case& c : cases) {
    // PrintToString escapes bytes that are not printable, so a failure message stays readable for
    // inputs such as FF.
    SCOPED_TRACE(c.page().Name() + ": " + ::testing::PrintToString(c.a) + " vs " +
                 ::testing::PrintToString(c.b));
    EXPECT_EQ(SameText(c.a, c.b, c.page()), c.same);
    // The swapped call shows that the answer doesn't depend on which argument is first.
    EXPECT_EQ(SameText(c.b, c.a, c.page()), c.same);
  }
}

}  // namespace
}  // namespace dartlaunch

namespace dartlaunch {
namespace {

TEST(SourceText, OwnTextsComeInTheCodePage) {
  // "に書き込めません" as the two code pages write it.
  EXPECT_EQ(SourceText("\xE3\x81\xAB\xE6\x9B\xB8", Utf8()), "\xE3\x81\xAB\xE6\x9B\xB8");  // に書
  // The same two characters take six bytes in UTF-8 and four in CP932.
  EXPECT_EQ(SourceText("\xE3\x81\xAB\xE6\x9B\xB8", Cp932()), "\x82\xC9\x8F\x91");         // に書
  EXPECT_EQ(SourceText("' ok", Cp932()), "' ok");
}

// The limit is in bytes and leaves out the dots, so "abcdef" at limit 4 becomes seven bytes. When
// the cut would split a character, the whole character goes: at limit 2, "a" followed by ソ keeps
// just "a".
TEST(ShortenForDisplay, KeepsShortTextAndCutsLongTextOnACharacterBoundary) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    const CodePage& page;
    std::string expected;
  };
  const Case cases[] = {
      {"shorter than the limit", "abc", 4, Utf8(), "abc"},
      {"exactly the limit", "abcd", 4, Utf8(), "abcd"},
      {"ASCII over the limit", "abcdef", 4, Utf8(), "abcd..."},
      // あ = E3 81 82: a cut after 4 bytes would split the second character.
      {"UTF-8 character across the limit", "\xE3\x81\x82\xE3\x81\x82", 4, Utf8(), "\xE3\x81\x82..."},
      // ソ = 83 5C: its trail byte is never left alone nor its lead byte kept.
      {"CP932 character across the limit", "a\x83\x5C\x83\x5C", 2, Cp932(), "a..."},
      {"CP932 character at the limit", "a\x83\x5C\x83\x5C", 3, Cp932(), "a\x83\x5C..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShortenForDisplay(c.text, c.limit, c.page), c.expected) << c.name;
  }
}

TEST(ShortenForDisplay, DefaultLimitKeepsAFewThousandBytes) {
  const std::string huge(16 * 1024 * 1024, 'x');
  // Neither limit nor code page is passed, so this call exercises the defaults.
  const std::string shown = ShortenForDisplay(huge);
  EXPECT_EQ(shown, std::string(kDisplayTextLimit, 'x') + "...");
  // The range leaves room to change the constant while still showing a useful amount of text and
  // keeping a message from growing with its input.
  EXPECT_GE(kDisplayTextLimit, 2000u);
  EXPECT_LE(kDisplayTextLimit, 8192u);
}

}  // namespace
}  // namespace dartlaunch
