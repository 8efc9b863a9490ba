/*
 * Converts text to signed 32-bit integers and back. The digit parsers build an unsigned value and
 * reject empty input, stray characters and overflow with nullopt; the public parsers then handle
 * prefix and sign, using FromBits to turn a bit pattern into a signed value. ParseSettingsInteger
 * replaces failure with the caller's fallback.
 */
#include "common/integer_text.h"

#include <cstdint>
#include <limits>

#include "common/text.h"

namespace dartlaunch {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digits, all of `digits`, as a 32-bit pattern.
std::optional<std::uint32_t> ParseHexDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    // Checked after each digit, so the 64-bit accumulator cannot wrap however long the input is,
    // and leading zeros do no harm.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Decimal digits, all of `digits`, as a magnitude up to 2^31 (the size of the
// most negative value).
std::optional<std::uint32_t> ParseDecimalDigits(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // 2^31 itself passes because the sign is unknown here; ParseInteger rejects it when there is
    // no minus.
    if (value > std::uint64_t{1} << 31) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::int32_t FromBits(std::uint32_t bits) {
  // Two's complement reinterpretation without relying on implementation-defined
  // narrowing of out-of-range values.
  if (bits <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return static_cast<std::int32_t>(bits);
  }
  // For 0xFFFFFFFF this is 0x7FFFFFFF plus the minimum, which gives -1.
  return static_cast<std::int32_t>(bits - 0x80000000u) + std::numeric_limits<std::int32_t>::min();
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  // Only leading blanks are skipped; a trailing one reaches the digit parsers and fails the parse.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i < text.size() && text[i] == '$') {
    const std::optional<std::uint32_t> bits = ParseHexDigits(text.substr(i + 1));
    if (!bits) return std::nullopt;
    // Hex is a bit pattern, negated modulo 2^32: "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
    return FromBits(negative ? 0u - *bits : *bits);
  }
  const std::optional<std::uint32_t> magnitude = ParseDecimalDigits(text.substr(i));
  if (!magnitude) return std::nullopt;
  if (negative) return FromBits(0u - *magnitude);
  if (*magnitude > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*magnitude);
}

std::int32_t ParseSettingsInteger(std::string_view text, std::int32_t fallback) {
  // A bare "0x" or a signed "-0x10" misses this branch, and ParseInteger then stops at the 'x', so
  // both yield the fallback.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const std::optional<std::uint32_t> bits = ParseHexDigits(text.substr(2));
    return bits ? FromBits(*bits) : fallback;
  }
  return ParseInteger(text).value_or(fallback);
}

std::string IntegerToText(std::int32_t value) { return std::to_string(value); }

std::string NotAnIntegerMessage(std::string_view text) {
  return "'" + std::string(text) + SourceText("' は整数ではありません");
}

}  // namespace dartlaunch
