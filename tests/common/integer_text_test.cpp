/*
 * Runs tables of literal texts through the conversions between text and 32-bit integers. The
 * strict parser yields an empty optional for text it refuses, while the settings parser also reads
 * 0x hex and puts the caller's default in place of a refusal. Formatting is then checked by itself
 * and by feeding its output back through the settings parser.
 */
#include "common/integer_text.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <limits>

namespace dartlaunch {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Dollar hex is taken as a 32-bit pattern, so $FFFFFFFF gives -1 and $80000000 the minimum.
TEST(ParseInteger, ConvertsDecimalAndDollarHexWithBlanksAndSign) {
  const struct {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"0", 0},
      {"300", 300},
      {"  \t 42", 42},
      {"+7", 7},
      {"-1", -1},
      {"007", 7},
      {"$12C", 300},
      {"$12c", 300},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", kMin},
      {"$000000012C", 300},  // leading zeros do not count against the 8 digits
      {"2147483647", kMax},
      {"-2147483648", kMin},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.expected) << c.text;
}

// Blanks are allowed only in front, and decimal stops at the signed range: 2147483648 is refused
// although $80000000 is taken.
TEST(ParseInteger, RejectsAnythingElse) {
  const char* const cases[] = {
      "",          "   ",     "abc",  "12a",         "12 ",     "1 2",       "-",
      "+",         "$",       "$G1",  "- 5",         "$ 12",    "--5",       "0x12C",
      "1.5",       "1e3",     "\n5",  "2147483648",  "-2147483649", "$100000000",
      "99999999999999999999",
  };
  for (const char* text : cases) EXPECT_EQ(ParseInteger(text), std::nullopt) << '"' << text << '"';
}

TEST(ParseSettingsInteger, ReadsZeroXHexThenFallsBackToParseIntegerThenToTheDefault) {
  const struct {
    const char* text;
    std::int32_t expected;  // with the default 200
  } cases[] = {
      {"0x12C", 300},
      {"0X12c", 300},
      {"0xFFFFFFFF", -1},
      {"$12C", 300},
      {"300", 300},
      {"  -5", -5},
      {"abc", 200},
      {"", 200},
      {"0x", 200},    // two characters: through ParseInteger, which refuses it
      {"0x1G", 200},
      {"0x-5", 200},
      {"0x 12", 200},
      {"0x100000000", 200},
      {"0", 0},
      {"00", 0},      // two characters of decimal
  };
  // No valid row yields 200, so a fallback cannot pass for a parsed value.
  for (const auto& c : cases) EXPECT_EQ(ParseSettingsInteger(c.text, 200), c.expected) << c.text;
}

TEST(IntegerToText, WritesDecimalWithAMinusSign) {
  EXPECT_EQ(IntegerToText(0), "0");
  EXPECT_EQ(IntegerToText(300), "300");
  EXPECT_EQ(IntegerToText(-42), "-42");
  EXPECT_EQ(IntegerToText(kMin), "-2147483648");
  EXPECT_EQ(IntegerToText(kMax), "2147483647");
  // The default 99 is not among the values, so text that failed to parse back would show.
  for (std::int32_t value : {kMin, -1, 0, 1, 12345, kMax}) {
    EXPECT_EQ(ParseSettingsInteger(IntegerToText(value), 99), value);
  }
}

TEST(NotAnIntegerMessage, QuotesTheText) {
  EXPECT_EQ(NotAnIntegerMessage("abc"), SourceText("'abc' は整数ではありません"));
  EXPECT_EQ(NotAnIntegerMessage(""), SourceText("'' は整数ではありません"));
}

}  // namespace
}  // namespace dartlaunch
