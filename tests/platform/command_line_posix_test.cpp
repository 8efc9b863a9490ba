// SplitCommandLine: the program token, the C runtime's argument rules, and
// double-byte characters whose second byte looks like a backslash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace dartlaunch::platform {
namespace {

using Words = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string line;
  const char* codePage;
  Words expected;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, Splits) {
  const SplitCase& c = GetParam();
  const CodePage codePage(c.codePage);
  EXPECT_EQ(SplitCommandLine(c.line, codePage), c.expected) << "line: " << c.line;
}

std::string CaseName(const testing::TestParamInfo<SplitCase>& param) { return param.param.name; }

// In CP932, ソ is 83 5C and 表 is 95 5C: their second byte is the code of "\".
const std::string kSo = "\x83\x5C";
const std::string kHyo = "\x95\x5C";

INSTANTIATE_TEST_SUITE_P(
    Program, SplitCommandLineTest,
    testing::Values(
        SplitCase{"Plain", "prog a b", "UTF-8", {"prog", "a", "b"}},
        SplitCase{"QuotedWithBlanks", R"("/opt/My Apps/ed" x)", "UTF-8", {"/opt/My Apps/ed", "x"}},
        // No backslash rules in the program: the backslash before the quote is kept.
        SplitCase{"QuotedEndingInBackslash", R"("C:\dir\" x)", "UTF-8", {R"(C:\dir\)", "x"}},
        // The arguments begin right behind the closing quote.
        SplitCase{"TextBehindClosingQuote", R"("a b"c d)", "UTF-8", {"a b", "c", "d"}},
        SplitCase{"UnclosedQuote", R"("my prog arg)", "UTF-8", {"my prog arg"}},
        SplitCase{"QuoteInsideUnquoted", R"(a"b c)", "UTF-8", {R"(a"b)", "c"}},
        SplitCase{"EmptyQuoted", R"("" x)", "UTF-8", {"", "x"}},
        SplitCase{"BlanksAround", "  \tprog  a \t", "UTF-8", {"prog", "a"}},
        SplitCase{"TabsSeparate", "prog\ta\t\tb", "UTF-8", {"prog", "a", "b"}},
        SplitCase{"Empty", "", "UTF-8", {}},
        SplitCase{"OnlyBlanks", " \t  ", "UTF-8", {}},
        SplitCase{"NulEndsLine", std::string("prog a\0b c", 10), "UTF-8", {"prog", "a"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Arguments, SplitCommandLineTest,
    testing::Values(
        SplitCase{"BackslashesWithoutQuoteAreLiteral", R"(p \\server\share a\\b)", "UTF-8",
                  {"p", R"(\\server\share)", R"(a\\b)"}},
        SplitCase{"TwoBackslashesThenQuote", R"(p "a\\" b)", "UTF-8", {"p", R"(a\)", "b"}},
        SplitCase{"OneBackslashThenQuote", R"(p a\"b)", "UTF-8", {"p", R"(a"b)"}},
        SplitCase{"ThreeBackslashesThenQuote", R"(p a\\\"b)", "UTF-8", {"p", R"(a\"b)"}},
        SplitCase{"FourBackslashesThenQuote", R"(p a\\\\"b c")", "UTF-8", {"p", R"(a\\b c)"}},
        SplitCase{"EscapedQuoteInsideQuotes", R"(p "say \"hi\" now")", "UTF-8",
                  {"p", R"(say "hi" now)"}},
        // "" inside quotes gives a quote and ends the quoted part, so the blank splits.
        SplitCase{"DoubledQuoteEndsQuotedPart", R"(p "a""b c")", "UTF-8", {"p", R"(a"b)", "c"}},
        SplitCase{"DoubledQuoteAtEnd", R"(p "a""")", "UTF-8", {"p", R"(a")"}},
        SplitCase{"EmptyArguments", R"(p "" x "")", "UTF-8", {"p", "", "x", ""}},
        SplitCase{"QuotedAndUnquotedJoin", R"(p a"b c"d)", "UTF-8", {"p", "ab cd"}},
        SplitCase{"UnclosedQuoteRunsToEnd", "p \"a b\t c", "UTF-8", {"p", "a b\t c"}},
        SplitCase{"TabInsideQuotes", "p \"a\tb\"\tc", "UTF-8", {"p", "a\tb", "c"}},
        // A value with blanks put into "%P" of a template stays one argument,
        // and shell characters are plain text.
        SplitCase{"ExpandedValueWithBlanks", R"(xdg-open "/home/u/My Files/a;b $(x).txt")", "UTF-8",
                  {"xdg-open", "/home/u/My Files/a;b $(x).txt"}},
        SplitCase{"WindowsTemplate", R"("C:\Program Files\Ed\ed.exe" "C:\My Docs\a.txt")", "UTF-8",
                  {R"(C:\Program Files\Ed\ed.exe)", R"(C:\My Docs\a.txt)"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    DoubleByte, SplitCommandLineTest,
    testing::Values(
        // ソ right before the closing quote: its 5C does not escape the quote.
        SplitCase{"TrailBackslashBeforeClosingQuote", "p \"" + kSo + "\" x", "CP932", {"p", kSo, "x"}},
        // The same bytes read as UTF-8: 5C is a backslash and escapes the quote.
        SplitCase{"SameBytesInUtf8", "p \"" + kSo + "\" x", "UTF-8", {"p", "\x83\" x"}},
        // ソ then one real backslash before a quote: an odd count, a literal quote.
        SplitCase{"TrailThenRealBackslash", "p \"" + kSo + "\\\" x", "CP932", {"p", kSo + "\" x"}},
        // 表 before an opening quote, outside quotes.
        SplitCase{"TrailBackslashBeforeOpeningQuote", "p " + kHyo + "\"a b\"", "CP932",
                  {"p", kHyo + "a b"}},
        SplitCase{"TrailBackslashInQuotedProgram", "\"/opt/" + kHyo + "\" " + kSo, "CP932",
                  {"/opt/" + kHyo, kSo}},
        // 22 is never a second byte: a lead byte before a quote leaves the quote alone.
        SplitCase{"LeadByteBeforeQuoteInProgram", "\"\x83\" x", "CP932", {"\x83", "x"}},
        SplitCase{"LeadByteBeforeQuoteInArgument", "p \"\x83\"x y", "CP932", {"p", "\x83x", "y"}},
        SplitCase{"LeadByteAtEnd", "p a\x83", "CP932", {"p", "a\x83"}}),
    CaseName);

}  // namespace
}  // namespace dartlaunch::platform
