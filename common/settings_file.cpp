#include "common/settings_file.h"

#include <optional>
#include <system_error>
#include <utility>

#include "common/integer_text.h"
#include "common/text.h"
#include "platform/files.h"

namespace dartlaunch {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kMaxValueBytes = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names compare ignoring the case of ASCII letters only: every other byte,
// including each byte of a multi-byte character, must be equal.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

bool HasMatchingQuotes(std::string_view value) {
  return value.size() >= 2 && IsQuote(value.front()) && value.front() == value.back();
}

std::size_t BodyStart(const std::string& content) {
  return content.compare(0, kUtf8ByteOrderMark.size(), kUtf8ByteOrderMark) == 0
             ? kUtf8ByteOrderMark.size()
             : 0;
}

// One line of the file: its text is [start, end), its line end [end, next).
struct Line {
  std::size_t start;
  std::size_t end;
  std::size_t next;
};

// The next line starting at `start`, which must be before the end of `content`.
Line LineAt(const std::string& content, std::size_t start) {
  std::size_t end = content.find_first_of("\r\n", start);
  if (end == std::string::npos) return {start, content.size(), content.size()};
  std::size_t next = end + 1;
  if (content[end] == '\r' && next < content.size() && content[next] == '\n') ++next;
  return {start, end, next};
}

// Where a key lives in the file, or where it would go.
struct Location {
  bool sectionFound = false;
  // The end of the last non-blank line of the section (its header at least),
  // and whether that line has a line end after it.
  std::size_t lastFilledEnd = 0;
  std::size_t lastFilledNext = 0;
  bool keyFound = false;
  // The value's bytes, blanks around it excluded.
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;
};

Location Locate(const std::string& content, std::string_view section, std::string_view key) {
  Location where;
  bool inSection = false;
  for (std::size_t start = BodyStart(content); start < content.size();) {
    const Line line = LineAt(content, start);
    start = line.next;
    const std::string_view text(content.data() + line.start, line.end - line.start);
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;  // a blank line
    if (text[first] == '[') {
      if (inSection) break;  // only the first section of a name counts
      std::string_view name = text.substr(first + 1);
      name = name.substr(0, name.find(']'));
      if (SameName(Trim(name), section)) {
        inSection = true;
        where.sectionFound = true;
        where.lastFilledEnd = line.end;
        where.lastFilledNext = line.next;
      }
      continue;
    }
    if (!inSection) continue;
    where.lastFilledEnd = line.end;
    where.lastFilledNext = line.next;
    if (text[first] == ';') continue;  // a comment
    const std::size_t equals = text.find('=', first);
    if (equals == std::string_view::npos) continue;  // no key
    if (!SameName(Trim(text.substr(first, equals - first)), key)) continue;
    const std::size_t valueEnd = text.find_last_not_of(" \t") + 1;  // >= equals + 1
    std::size_t valueStart = equals + 1;
    while (valueStart < valueEnd && IsBlank(text[valueStart])) ++valueStart;
    where.keyFound = true;
    where.valueStart = line.start + valueStart;
    where.valueEnd = line.start + valueEnd;
    return where;
  }
  return where;
}

// The line end new lines get: the file's first one, LF for a file without one.
std::string_view LineEndOf(const std::string& content) {
  const std::size_t end = content.find_first_of("\r\n", BodyStart(content));
  if (end == std::string::npos || content[end] == '\n') return "\n";
  if (end + 1 < content.size() && content[end + 1] == '\n') return "\r\n";
  return "\r";
}

// Why a section, key and value cannot be stored so that they read back the
// same; nullopt when they can. Names are already trimmed.
std::optional<std::string> RefusalReason(std::string_view section, std::string_view key,
                                         std::string_view value) {
  const auto hasLineBreak = [](std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
  };
  if (hasLineBreak(section)) return SourceText("セクション名に改行は使えません");
  if (section.find(']') != std::string_view::npos) {
    return SourceText("セクション名 [") + std::string(section) + SourceText("] に「]」は使えません");
  }
  if (key.empty()) return SourceText("キー名が空です");
  if (hasLineBreak(key)) return SourceText("キー名に改行は使えません");
  if (key.find('=') != std::string_view::npos) {
    return SourceText("キー名 ") + std::string(key) + SourceText(" に「=」は使えません");
  }
  if (key.front() == ';' || key.front() == '[') {
    return SourceText("キー名 ") + std::string(key) + SourceText(" は「;」や「[」で始められません");
  }
  if (hasLineBreak(value)) return SourceText("キー ") + std::string(key) + SourceText(" の値に改行は使えません");
  return std::nullopt;
}

// The value as stored: one more pair of double quotes around a value that
// would otherwise not read back as written, because it would lose its own
// quotes or the blanks at its ends (reading trims those first, so a pasted
// `"/opt/My Apps/ed" "%P" ` with a trailing blank would lose both).
std::string StoredValue(std::string_view value) {
  const bool blankAtAnEnd = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
  if (blankAtAnEnd || HasMatchingQuotes(value)) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

std::string WriteErrorText(const std::string& path, const std::string& reason) {
  std::string text = path + SourceText(" に書き込めません");
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

}  // namespace

SettingsWriteError::SettingsWriteError(const std::string& path, const std::string& reason)
    : std::runtime_error(WriteErrorText(path, reason)), path_(path), reason_(reason) {}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {
  try {
    if (std::optional<std::string> content = platform::ReadWholeFile(path_)) {
      content_ = std::move(*content);
      existed_ = true;
    }
  } catch (const std::system_error& error) {
    // It reads as empty; writing it back would destroy what could not be read,
    // so any write of this batch is refused.
    existed_ = true;
    refused_ = true;
    refusedReason_ = error.code().message();
  }
}

std::string SettingsFile::ReadString(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
  key = Trim(key);
  if (key.empty()) return std::string(fallback);
  const Location where = Locate(content_, Trim(section), key);
  if (!where.keyFound) return std::string(fallback);
  std::string_view value(content_.data() + where.valueStart, where.valueEnd - where.valueStart);
  if (HasMatchingQuotes(value)) value = value.substr(1, value.size() - 2);
  return std::string(value.substr(0, kMaxValueBytes));
}

std::int32_t SettingsFile::ReadInteger(std::string_view section, std::string_view key,
                                       std::int32_t fallback) const {
  // An empty value converts to nothing, so it gives the fallback as a missing key does.
  return ParseSettingsInteger(ReadString(section, key, ""), fallback);
}

void SettingsFile::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  dirty_ = true;
  if (std::optional<std::string> reason = RefusalReason(section, key, value)) {
    refused_ = true;
    refusedReason_ = *reason;
    throw SettingsWriteError(path_, refusedReason_);
  }
  const std::string stored = StoredValue(value);
  const Location where = Locate(content_, section, key);
  if (where.keyFound) {
    content_.replace(where.valueStart, where.valueEnd - where.valueStart, stored);
    return;
  }
  const std::string_view lineEnd = LineEndOf(content_);
  std::string keyLine = std::string(key) + "=" + stored;
  if (where.sectionFound) {
    if (where.lastFilledNext > where.lastFilledEnd) {
      content_.insert(where.lastFilledNext, keyLine.append(lineEnd));
    } else {
      // The section's last line is the file's last and has no line end.
      content_.insert(where.lastFilledEnd, std::string(lineEnd) + keyLine.append(lineEnd));
    }
    return;
  }
  const std::size_t body = BodyStart(content_);
  if (content_.size() > body && content_.back() != '\n' && content_.back() != '\r') {
    content_.append(lineEnd);
  }
  content_.append("[").append(section).append("]").append(lineEnd);
  content_.append(keyLine).append(lineEnd);
}

void SettingsFile::WriteInteger(std::string_view section, std::string_view key,
                                std::int32_t value) {
  WriteString(section, key, IntegerToText(value));
}

void SettingsFile::Commit() {
  if (!dirty_) return;
  if (refused_) throw SettingsWriteError(path_, refusedReason_);
  try {
    platform::ReplaceFileContent(path_, content_);
  } catch (const std::system_error& error) {
    throw SettingsWriteError(path_, error.code().message());
  }
  dirty_ = false;
  existed_ = true;
}

}  // namespace dartlaunch
