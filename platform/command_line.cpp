// Splitting a command line into a program and its arguments, so that a
// template written for either system starts the same program with the same
// arguments.
#include "platform/process.h"

namespace dartlaunch::platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

class Splitter {
 public:
  Splitter(std::string_view line, const CodePage& codePage) : line_(line), codePage_(codePage) {}

  std::vector<std::string> Split() {
    std::vector<std::string> words;
    SkipBlanks();
    if (AtEnd()) return words;
    words.push_back(Program());
    for (;;) {
      SkipBlanks();
      if (AtEnd()) break;
      words.push_back(Argument());
    }
    return words;
  }

 private:
  bool AtEnd() const { return pos_ >= line_.size(); }
  char Current() const { return line_[pos_]; }

  void SkipBlanks() {
    while (!AtEnd() && IsBlank(Current())) ++pos_;
  }

  // Appends the whole character at pos_ (both bytes of a double-byte one) and
  // steps over it, so that a trail byte is never looked at on its own.
  void TakeChar(std::string& out) {
    const std::size_t length = codePage_.CharLength(line_, pos_);
    out.append(line_.substr(pos_, length));
    pos_ += length;
  }

  // The program name: a leading quote runs to the next quote and the
  // arguments begin right behind it; otherwise the name runs to the first
  // blank or tab. Backslashes and inner quotes have no meaning here, because
  // a file name cannot hold a quote.
  std::string Program() {
    std::string program;
    if (Current() == '"') {
      ++pos_;
      while (!AtEnd() && Current() != '"') TakeChar(program);
      if (!AtEnd()) ++pos_;  // the closing quote
      return program;
    }
    while (!AtEnd() && !IsBlank(Current())) TakeChar(program);
    return program;
  }

  // One argument by the C runtime's rules; pos_ is at its first character.
  std::string Argument() {
    std::string argument;
    bool inQuotes = false;
    for (;;) {
      std::size_t backslashes = 0;
      while (!AtEnd() && Current() == '\\') {
        ++backslashes;
        ++pos_;
      }
      bool copyChar = true;
      if (!AtEnd() && Current() == '"') {
        if (backslashes % 2 == 0) {
          if (inQuotes && pos_ + 1 < line_.size() && line_[pos_ + 1] == '"') {
            ++pos_;  // "" inside quotes: a literal quote, and the quoted part ends
          } else {
            copyChar = false;
          }
          inQuotes = !inQuotes;
        }
        backslashes /= 2;
      }
      argument.append(backslashes, '\\');
      if (AtEnd() || (!inQuotes && IsBlank(Current()))) break;
      if (copyChar) {
        TakeChar(argument);
      } else {
        ++pos_;
      }
    }
    return argument;
  }

  std::string_view line_;
  const CodePage& codePage_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine, const CodePage& codePage) {
  // The line is handed over as a C string, so a NUL byte ends it.
  const std::size_t nul = commandLine.find('\0');
  if (nul != std::string_view::npos) commandLine = commandLine.substr(0, nul);
  return Splitter(commandLine, codePage).Split();
}

}  // namespace dartlaunch::platform
