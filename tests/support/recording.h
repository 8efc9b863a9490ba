// Reading what the argv_recorder program recorded about how it was started.
//
// A test points DARTLAUNCH_RECORD at a file (ScopedEnv), starts the recorder
// (its path is ArgvRecorderPath()) and waits for the record with
// WaitForRecording. The recorder writes the file atomically, so a record that
// is there is complete.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dartlaunch::test {

// The environment variable naming the file the recorder writes.
inline constexpr char kRecordVariable[] = "DARTLAUNCH_RECORD";

// The environment variable naming handles (decimal, comma-separated) whose
// presence the Windows recorder checks.
inline constexpr char kProbeHandlesVariable[] = "DARTLAUNCH_PROBE_HANDLES";

// The full path of the argv_recorder program built with the tests, as the
// running system names it.
const char* ArgvRecorderPath();

struct Recording {
  // Both systems:
  long pid = 0;
  long parentPid = 0;
  std::vector<std::string> argv;         // argv[0] first: bytes as received; UTF-8 on Windows
  std::string cwd;                       // working directory
  std::vector<std::string> environment;  // "NAME=value", in the recorder's order
  // POSIX only:
  long sessionId = 0;
  long processGroup = 0;
  std::vector<int> fds;                  // open descriptors, ascending
  bool stdinIsNull = false;              // standard input is the null device
  std::vector<int> blockedSignals;       // the signal mask, ascending
  std::vector<int> ignoredSignals;       // signals set to "ignore", ascending
  // Windows only (texts in UTF-8):
  std::string commandLine;               // exactly as the system passed it
  std::string executable;                // full path of the program that ran
  std::vector<unsigned long> openHandles;  // of those probed, the ones open in it

  // The value of environment variable `name`, or nullopt when it is not set.
  std::optional<std::string> Env(std::string_view name) const;
};

// Parses a record file's content; nullopt when it is malformed or incomplete.
std::optional<Recording> ParseRecording(std::string_view text);

// Waits until `path` holds a complete record and returns it; nullopt when
// none has appeared within `timeout`.
std::optional<Recording> WaitForRecording(
    const std::string& path, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Sets environment variable `name` to `value` for the object's lifetime
// (e.g. kRecordVariable for a started recorder, or PATH) and then restores
// its previous value, or unsets it when it had none.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace dartlaunch::test
