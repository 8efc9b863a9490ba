/*
 * Turns a record's text back into a Recording and polls for the file that holds it.
 * WaitForRecording reads the file whole and hands it to ParseRecording, which cuts it at each LF,
 * splits a line at its first blank and, by key, decodes the value with Unescaped or Number. One
 * bad line makes the whole record nullopt, which the wait treats like a file that is not there
 * yet.
 */
#include "tests/support/recording.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/support/system.h"

namespace dartlaunch::test {
namespace {

// Returns -1 for a character that is no hex digit, which Unescaped checks before it combines two
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes the recorder's %XX escaping; nullopt for a broken escape.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two characters must follow the "%": in "a%4" it stands at index 1, and 1 + 2 reaches the
    // size 3, so the text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexDigit(text[i + 1]);
    const int low = HexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// The copy gives strtol the terminating null that a view lacks. Text left after the digits is
// refused, so "12x" gives nullopt.
std::optional<long> Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::string copy(text);
  char* end = nullptr;
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return value;
}

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

// The string is static so that the returned pointer stays valid after the call.
const char* ArgvRecorderPath() {
  static const std::string path = HostPath(DARTLAUNCH_ARGV_RECORDER);
  return path.c_str();
}

std::optional<std::string> Recording::Env(std::string_view name) const {
  for (const std::string& entry : environment) {
    // The "=" right after the name keeps "PATH" from matching "PATHEXT=.exe"; the size check comes
    // first so that this index exists. "NAME=" gives an empty string, not nullopt.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

std::optional<Recording> ParseRecording(std::string_view text) {
  Recording recording;
  bool complete = false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(start, newline - start);
    start = newline + 1;
    if (complete) return std::nullopt;  // nothing may follow "end"
    if (line == "end") {
      complete = true;
      continue;
    }
    // A blank inside a text arrives as %20, so the first one ends the key. An empty argument is
    // "arg " with nothing after the blank, and still counts.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = line.substr(blank + 1);

    if (key == "arg" || key == "cwd" || key == "env" || key == "cmdline" || key == "exe") {
      std::optional<std::string> bytes = Unescaped(value);
      if (!bytes) return std::nullopt;
      if (key == "arg") recording.argv.push_back(std::move(*bytes));
      else if (key == "cwd") recording.cwd = std::move(*bytes);
      else if (key == "cmdline") recording.commandLine = std::move(*bytes);
      else if (key == "exe") recording.executable = std::move(*bytes);
      else recording.environment.push_back(std::move(*bytes));
      continue;
    }
    const std::optional<long> number = Number(value);
    if (!number) return std::nullopt;
    // A key not listed here refuses the record, so a recorder's new key must be added here too.
    if (key == "pid") recording.pid = *number;
    else if (key == "ppid") recording.parentPid = *number;
    else if (key == "sid") recording.sessionId = *number;
    else if (key == "pgid") recording.processGroup = *number;
    else if (key == "fd") recording.fds.push_back(static_cast<int>(*number));
    else if (key == "stdin_null") recording.stdinIsNull = *number != 0;
    else if (key == "blocked") recording.blockedSignals.push_back(static_cast<int>(*number));
    else if (key == "ignored") recording.ignoredSignals.push_back(static_cast<int>(*number));
    else if (key == "handle") recording.openHandles.push_back(static_cast<unsigned long>(*number));
    else return std::nullopt;
  }
  if (!complete) return std::nullopt;
  return recording;
}

std::optional<Recording> WaitForRecording(const std::string& path,
                                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (const std::optional<std::string> text = ReadWhole(path)) {
      if (std::optional<Recording> recording = ParseRecording(*text)) return recording;
    }
    // Checked after the read, so even a zero timeout gets one attempt.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  // Copied before SetEnv, which may invalidate the pointer getenv returned.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  SetEnv(name_, value);
}

ScopedEnv::~ScopedEnv() {
  if (previous_) {
    SetEnv(name_, *previous_);
  } else {
    UnsetEnv(name_);
  }
}

}  // namespace dartlaunch::test
