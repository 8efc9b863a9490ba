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
constexpr std::string_view kUtf16ByteOrderMark = "\xFF\xFE";
constexpr std::size_t kMaxValueBytes = 2047;

// Blanks in the file: around names, values and '=', before a line's first
// character. No multi-byte character of a supported code page holds one of
// these bytes.
constexpr std::string_view kBlanks = " \t\v";

bool IsBlank(char c) { return kBlanks.find(c) != std::string_view::npos; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The section and key names a caller passes lose the spaces around them (and
// only spaces; a tab stays part of the name).
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names compare character by character, ignoring the case of single-byte ASCII
// letters only: a multi-byte character must be equal byte for byte, so the
// trail byte of a double-byte character is never folded.
bool SameName(std::string_view a, std::string_view b, const CodePage& codePage) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t length = codePage.CharLength(a, i);
    if (codePage.CharLength(b, i) != length) return false;
    if (length == 1) {
      if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    } else if (a.compare(i, length, b, i, length) != 0) {
      return false;
    }
    i += length;
  }
  return true;
}

// The position of the first ']' in `text` that is a character of its own (not
// the trail byte of a double-byte character); npos when there is none.
std::size_t FindClosingBracket(std::string_view text, const CodePage& codePage) {
  for (std::size_t i = 0; i < text.size(); i += codePage.CharLength(text, i)) {
    if (text[i] == ']') return i;
  }
  return std::string_view::npos;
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
  // Whether the key's line has a line end after it.
  bool keyLineEnded = false;
};

Location Locate(const std::string& content, std::string_view section, std::string_view key,
                const CodePage& codePage) {
  Location where;
  bool inSection = false;
  for (std::size_t start = BodyStart(content); start < content.size();) {
    const Line line = LineAt(content, start);
    start = line.next;
    const std::string_view text(content.data() + line.start, line.end - line.start);
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) continue;  // a blank line
    if (text[first] == '[') {
      if (inSection) break;  // only the first section of a name counts
      std::string_view name = text.substr(first + 1);
      name = name.substr(0, FindClosingBracket(name, codePage));
      if (SameName(Trim(name), section, codePage)) {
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
    if (!SameName(Trim(text.substr(first, equals - first)), key, codePage)) continue;
    const std::size_t valueEnd = text.find_last_not_of(kBlanks) + 1;  // >= equals + 1
    std::size_t valueStart = equals + 1;
    while (valueStart < valueEnd && IsBlank(text[valueStart])) ++valueStart;
    where.keyFound = true;
    where.valueStart = line.start + valueStart;
    where.valueEnd = line.start + valueEnd;
    where.keyLineEnded = line.next > line.end;
    return where;
  }
  return where;
}

// The line end new lines get: the file's first one; the system's for a file
// without one (a new or empty file), as its own text files have.
std::string_view LineEndOf(const std::string& content) {
  const std::size_t end = content.find_first_of("\r\n", BodyStart(content));
  if (end == std::string::npos) return platform::TextLineEnd();
  if (content[end] == '\n') return "\n";
  if (end + 1 < content.size() && content[end + 1] == '\n') return "\r\n";
  return "\r";
}

// Why a section, key and value cannot be stored so that they read back the
// same; nullopt when they can. Names have lost the caller's spaces already.
std::optional<std::string> RefusalReason(std::string_view section, std::string_view key,
                                         std::string_view value, const CodePage& codePage) {
  const auto hasLineBreak = [](std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
  };
  const auto blankAtAnEnd = [](std::string_view text) {
    return !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()));
  };
  if (hasLineBreak(section)) return SourceText("セクション名に改行は使えません");
  if (FindClosingBracket(section, codePage) != std::string_view::npos) {
    return SourceText("セクション名 [") + std::string(section) + SourceText("] に「]」は使えません");
  }
  if (blankAtAnEnd(section)) {
    return SourceText("セクション名 [") + std::string(section) +
           SourceText("] の前後にタブなどの空白は使えません");
  }
  if (key.empty()) return SourceText("キー名が空です");
  if (hasLineBreak(key)) return SourceText("キー名に改行は使えません");
  if (blankAtAnEnd(key)) {
    return SourceText("キー名 ") + std::string(key) + SourceText(" の前後にタブなどの空白は使えません");
  }
  if (key.find('=') != std::string_view::npos) {
    return SourceText("キー名 ") + std::string(key) + SourceText(" に「=」は使えません");
  }
  if (key.front() == ';' || key.front() == '[') {
    return SourceText("キー名 ") + std::string(key) + SourceText(" は「;」や「[」で始められません");
  }
  if (hasLineBreak(value)) return SourceText("キー ") + std::string(key) + SourceText(" の値に改行は使えません");
  if (value.size() > kMaxValueBytes) {
    return SourceText("キー ") + std::string(key) + SourceText(" の値が ") +
           std::to_string(kMaxValueBytes) + SourceText(" バイトを超えています");
  }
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

// Sets `key` of `section` to `value` in `content` by the writing rules; the
// names and the value are valid (RefusalReason) and the names trimmed.
void PutValue(std::string& content, std::string_view section, std::string_view key,
              std::string_view value, const CodePage& codePage) {
  const std::string stored = StoredValue(value);
  const Location where = Locate(content, section, key, codePage);
  const std::string_view lineEnd = LineEndOf(content);
  if (where.keyFound) {
    // A rewritten last line gets a line end when it had none.
    if (!where.keyLineEnded) content.append(lineEnd);
    content.replace(where.valueStart, where.valueEnd - where.valueStart, stored);
    return;
  }
  std::string keyLine = std::string(key) + "=" + stored;
  if (where.sectionFound) {
    if (where.lastFilledNext > where.lastFilledEnd) {
      content.insert(where.lastFilledNext, keyLine.append(lineEnd));
    } else {
      // The section's last line is the file's last and has no line end.
      content.insert(where.lastFilledEnd, std::string(lineEnd) + keyLine.append(lineEnd));
    }
    return;
  }
  const std::size_t body = BodyStart(content);
  if (content.size() > body && content.back() != '\n' && content.back() != '\r') {
    content.append(lineEnd);
  }
  content.append("[").append(section).append("]").append(lineEnd);
  content.append(keyLine).append(lineEnd);
}

// ---------------------------------------------------------------------------
// UTF-16 LE files
//
// Their text is worked on in UTF-8 form, so that the rules above, which look
// only at ASCII bytes, apply unchanged. Each code unit maps to UTF-8 bytes by
// itself, except a surrogate pair, which maps to the four bytes of its
// character; a lone surrogate maps to three bytes like any other unit. The
// mapping back is exact, so every unit the writer does not change is kept.

const CodePage& Utf8CodePage() {
  static const CodePage utf8("UTF-8");
  return utf8;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// `bytes` (an even number) as UTF-16 LE code units, in UTF-8 form.
std::string Utf16ToText(std::string_view bytes) {
  const auto unitAt = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t low = unitAt(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(text, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(text, unit);
  }
  return text;
}

// The UTF-16 LE bytes of `text` in UTF-8 form, the exact inverse of
// Utf16ToText. (A byte that starts no sequence cannot occur in text made by
// it and the writer; it would become U+FFFD.)
std::string TextToUtf16(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  const auto put = [&](char32_t unit) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
  };
  const auto hasContinuations = [&](std::size_t i, std::size_t count) {
    for (std::size_t k = 1; k <= count; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    return true;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The six payload bits of the k-th byte after the lead.
    const auto byte = [&](std::size_t k) {
      return char32_t{static_cast<unsigned char>(text[i + k])} & 0x3F;
    };
    if (lead < 0x80) {
      put(lead);
      i += 1;
    } else if ((lead & 0xE0) == 0xC0 && hasContinuations(i, 1)) {
      put((char32_t{lead} & 0x1F) << 6 | byte(1));
      i += 2;
    } else if ((lead & 0xF0) == 0xE0 && hasContinuations(i, 2)) {
      put((char32_t{lead} & 0x0F) << 12 | byte(1) << 6 | byte(2));
      i += 3;
    } else if ((lead & 0xF8) == 0xF0 && hasContinuations(i, 3)) {
      const char32_t c =
          ((char32_t{lead} & 0x07) << 18 | byte(1) << 12 | byte(2) << 6 | byte(3)) - 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
      i += 4;
    } else {
      put(0xFFFD);
      i += 1;
    }
  }
  return bytes;
}

// A file's bytes as the text the rules work on.
struct FileText {
  std::string text;
  bool utf16 = false;
  std::string oddByte;
};

FileText DecodeFile(std::string bytes) {
  FileText file;
  if (bytes.compare(0, kUtf16ByteOrderMark.size(), kUtf16ByteOrderMark) != 0) {
    file.text = std::move(bytes);
    return file;
  }
  std::string_view units(bytes);
  units.remove_prefix(kUtf16ByteOrderMark.size());
  if (units.size() % 2 != 0) {
    file.oddByte = std::string(units.substr(units.size() - 1));
    units.remove_suffix(1);
  }
  file.text = Utf16ToText(units);
  file.utf16 = true;
  return file;
}

std::string EncodeFile(const std::string& text, bool utf16, const std::string& oddByte) {
  if (!utf16) return text;
  return std::string(kUtf16ByteOrderMark) + TextToUtf16(text) + oddByte;
}

// The caller's text (in `codePage`) as the file's text holds it, and the code
// page in which to look at that text.
std::string InFileText(std::string_view text, bool utf16, const CodePage& codePage) {
  return utf16 ? codePage.ToUtf8(text) : std::string(text);
}
const CodePage& FileTextCodePage(bool utf16, const CodePage& codePage) {
  return utf16 ? Utf8CodePage() : codePage;
}

// PutValue for the caller's section, key and value, whatever the file's text is.
void PutCallersValue(std::string& text, bool utf16, std::string_view section, std::string_view key,
                     std::string_view value, const CodePage& codePage) {
  PutValue(text, InFileText(section, utf16, codePage), InFileText(key, utf16, codePage),
           InFileText(value, utf16, codePage), FileTextCodePage(utf16, codePage));
}

std::string WriteErrorText(const std::string& path, const std::string& reason) {
  std::string text = path + SourceText(" に書き込めません");
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

}  // namespace

SettingsWriteError::SettingsWriteError(const std::string& path, const std::string& reason)
    : std::runtime_error(WriteErrorText(path, reason)), path_(path), reason_(reason) {}

SettingsFile::SettingsFile(std::string path, const CodePage& codePage)
    : path_(std::move(path)), codePage_(&codePage) {
  try {
    if (std::optional<std::string> content = platform::ReadWholeFile(path_)) {
      FileText file = DecodeFile(std::move(*content));
      content_ = std::move(file.text);
      utf16_ = file.utf16;
      oddByte_ = std::move(file.oddByte);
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
  // The caller's default comes back as a value would: without blanks at its
  // end, and at most kMaxValueBytes of it.
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
  fallback = fallback.substr(0, kMaxValueBytes);
  key = TrimSpaces(key);
  if (key.empty()) return std::string(fallback);
  const Location where =
      Locate(content_, InFileText(TrimSpaces(section), utf16_, *codePage_),
             InFileText(key, utf16_, *codePage_), FileTextCodePage(utf16_, *codePage_));
  if (!where.keyFound) return std::string(fallback);
  std::string_view value(content_.data() + where.valueStart, where.valueEnd - where.valueStart);
  if (HasMatchingQuotes(value)) value = value.substr(1, value.size() - 2);
  const std::string inCodePage = utf16_ ? codePage_->FromUtf8(value) : std::string(value);
  return inCodePage.substr(0, kMaxValueBytes);
}

std::int32_t SettingsFile::ReadInteger(std::string_view section, std::string_view key,
                                       std::int32_t fallback) const {
  // An empty value converts to nothing, so it gives the fallback as a missing key does.
  return ParseSettingsInteger(ReadString(section, key, ""), fallback);
}

void SettingsFile::WriteString(std::string_view section, std::string_view key,
                               std::string_view value) {
  section = TrimSpaces(section);
  key = TrimSpaces(key);
  dirty_ = true;
  if (std::optional<std::string> reason = RefusalReason(section, key, value, *codePage_)) {
    refused_ = true;
    refusedReason_ = *reason;
    throw SettingsWriteError(path_, refusedReason_);
  }
  PutCallersValue(content_, utf16_, section, key, value, *codePage_);
  writes_.push_back({std::string(section), std::string(key), std::string(value)});
}

void SettingsFile::WriteInteger(std::string_view section, std::string_view key,
                                std::int32_t value) {
  WriteString(section, key, IntegerToText(value));
}

void SettingsFile::Commit(std::chrono::milliseconds lockWait) {
  if (!dirty_) return;
  if (refused_) throw SettingsWriteError(path_, refusedReason_);
  try {
    // From loading the file to storing it, no other save of it may come in
    // between; and another program may have saved it since this batch loaded
    // it, so the batch's writes go onto the file as it is now.
    const platform::ReplaceLock lock(path_, lockWait);
    FileText file = DecodeFile(platform::ReadWholeFile(path_).value_or(std::string()));
    for (const Write& write : writes_) {
      PutCallersValue(file.text, file.utf16, write.section, write.key, write.value, *codePage_);
    }
    platform::ReplaceFileContent(path_, EncodeFile(file.text, file.utf16, file.oddByte));
    content_ = std::move(file.text);
    utf16_ = file.utf16;
    oddByte_ = std::move(file.oddByte);
  } catch (const std::system_error& error) {
    if (error.code() == std::errc::timed_out) {
      throw SettingsWriteError(
          path_, SourceText("ほかのプログラムがこのファイルを保存中です（") +
                     std::to_string(lockWait.count()) + SourceText(" ミリ秒待ちました）"));
    }
    throw SettingsWriteError(path_, error.code().message());
  }
  writes_.clear();
  dirty_ = false;
  existed_ = true;
}

std::string SettingsFile::Content() const { return EncodeFile(content_, utf16_, oddByte_); }

}  // namespace dartlaunch
