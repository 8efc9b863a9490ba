// Starting a command line as a new process, without waiting for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/code_page.h"

namespace dartlaunch::platform {

struct StartResult {
  bool started = false;
  std::string reason;  // the system's reason when not started, e.g. "No such file or directory"
};

// POSIX systems only (on Windows the line goes to the system as it stands).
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

// Where a started program runs and what environment it gets, when that is not
// the caller's own (a program started on behalf of another process).
struct ProcessContext {
  // Empty: the caller's current directory.
  std::string workingDirectory;
  // "NAME=value" entries; nullopt: the caller's environment as it is then.
  std::optional<std::vector<std::string>> environment;
};

// The caller's environment as it is now, as "NAME=value" entries: to start
// programs later with the environment the program itself was started with.
std::vector<std::string> CurrentEnvironment();

// Starts `commandLine` as a new process and returns at once, with the
// environment and current directory of `context`; no shell sees the line. A
// blank line is not started ("empty command line"); a working directory that
// cannot be entered is the start's failure, with the system's reason.
// POSIX: the line is split with SplitCommandLine; the program is searched in
// PATH (the context's, when it gives an environment) when it holds no
// separator; the child gets standard input from the null device, standard
// output and error inherited, no other open descriptor, default signal
// handling and a new session, so it outlives the caller.
// Windows: CreateProcessW gets the line unchanged (converted from the active
// code page), takes the program from its first token by its own rules and
// searches it in the usual places (the caller's PATH); the program splits its
// arguments itself. No handle is inherited, the start-up record has every
// option off, and the process and thread handles are closed at once.
StartResult RunCommand(std::string_view commandLine, const ProcessContext& context = {});

// The seam through which the programs start processes, so that tests can
// record what would be started.
class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  virtual StartResult Start(const std::string& commandLine) = 0;
};

// Starts processes for real, with RunCommand, in its context.
class SystemProcessStarter : public ProcessStarter {
 public:
  explicit SystemProcessStarter(ProcessContext context = {}) : context_(std::move(context)) {}
  StartResult Start(const std::string& commandLine) override;
  // The context of the starts from now on.
  void SetContext(ProcessContext context) { context_ = std::move(context); }
  const ProcessContext& Context() const { return context_; }

 private:
  ProcessContext context_;
};

}  // namespace dartlaunch::platform
