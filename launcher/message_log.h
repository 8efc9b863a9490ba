// Test and automation hook for the launcher's messages: when the environment
// variable DARTLAUNCH_MESSAGE_LOG names a file, every message is appended to
// that file (its bytes as shown, then a line feed) and taken as answered with
// OK at once, instead of a message box waiting for the user. A file that
// cannot be written loses the message; the program goes on.
#pragma once

#include <string>

namespace dartlaunch {

// The name of the hook's environment variable.
inline constexpr char kMessageLogVariable[] = "DARTLAUNCH_MESSAGE_LOG";

// With the hook set, appends `text` and a line feed to its file and returns
// true; returns false (and writes nothing) without it.
bool LogMessageInstead(const std::string& text);

}  // namespace dartlaunch
