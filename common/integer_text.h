// Integers written as text, as the settings file and the edit fields hold them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dartlaunch {

// The platform's integer conversion: optional leading blanks (space or tab),
// an optional sign, then decimal digits or "$" followed by hexadecimal digits,
// and nothing after. The value must fit in 32 bits: decimal within the signed
// range; hexadecimal up to 8 digits' worth (FFFFFFFF), taken as the 32-bit
// pattern, so "$FFFFFFFF" is -1. Anything else does not convert: std::nullopt.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// How a settings value is read as an integer: a text longer than two characters
// that starts with "0x" or "0X" is read as the hexadecimal digits behind it;
// any other text through ParseInteger. `fallback` when it does not convert.
std::int32_t ParseSettingsInteger(std::string_view text, std::int32_t fallback);

// Decimal text, with a minus sign in front of a negative value.
std::string IntegerToText(std::int32_t value);

// The text of the error shown when a field does not hold an integer:
// "'<text>' は整数ではありません".
std::string NotAnIntegerMessage(std::string_view text);

}  // namespace dartlaunch
