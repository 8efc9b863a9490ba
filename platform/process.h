// Starting a command line as a new process, without waiting for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace dartlaunch::platform {

struct StartResult {
  bool started = false;
  std::string reason;  // the system's reason when not started, e.g. "No such file or directory"
};

// Splits a command line the way a Windows program sees it: the program is the
// first token (a leading double quote runs to the next double quote, with no
// backslash rules; otherwise up to the first blank or tab); the arguments
// follow the Microsoft C runtime's rules (blanks and tabs separate; double
// quotes group and are removed; 2n backslashes before a quote give n
// backslashes and a quote that toggles grouping, 2n+1 give n backslashes and a
// literal quote; other backslashes are literal; "" inside a quoted part gives a
// literal quote and ends the part; an unclosed quote runs to the end). The
// trail byte of a double-byte character is never a backslash or a quote.
// Returns the program followed by its arguments; empty for a blank line.
std::vector<std::string> SplitCommandLine(std::string_view commandLine,
                                          const CodePage& codePage = CodePage::Active());

// Starts `commandLine` as a new process and returns at once. The program is
// searched in PATH when it holds no separator; no shell sees the line. The
// child gets the caller's environment and current directory, standard input
// from the null device, standard output and error inherited, no other open
// descriptor, default signal handling and a new session, so it outlives the
// caller. A blank line is not started ("empty command line").
StartResult RunCommand(std::string_view commandLine);

// The seam through which the programs start processes, so that tests can
// record what would be started.
class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  virtual StartResult Start(const std::string& commandLine) = 0;
};

// Starts processes for real, with RunCommand.
class SystemProcessStarter : public ProcessStarter {
 public:
  StartResult Start(const std::string& commandLine) override;
};

}  // namespace dartlaunch::platform
