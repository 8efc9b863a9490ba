// The launcher window's caption.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dartlaunch {

inline constexpr std::string_view kLauncherCaption = "DartLaunch";

// The caption set at start-up: "DartLaunch" while `titleInifile` is off;
// otherwise "DartLaunch - *" followed by `nameString` when `titleInifileName`
// is on and `nameString` is not empty, else by `settingsName` (the first
// command-line argument, empty without one).
std::string StartupCaption(std::int32_t titleInifile, std::int32_t titleInifileName,
                           std::string_view nameString, std::string_view settingsName);

// The caption after the field's text changed and was looked up: the looked-up
// value itself when `titleComboValue` is on and the value is not empty;
// std::nullopt (the caption stays as it is) otherwise.
std::optional<std::string> CaptionForValue(std::int32_t titleComboValue,
                                           std::string_view lookedUpValue);

}  // namespace dartlaunch
