// Text helpers that walk text one character at a time, so that the trail byte
// of a double-byte character is never compared, folded or split on its own.
#include "common/text.h"

namespace dartlaunch {
namespace {

constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);

// When `pattern` matches `text` at byte `pos` (a character boundary) ignoring
// case, the position in `text` just behind the match; otherwise kNoMatch.
std::size_t MatchFoldedAt(std::string_view text, std::size_t pos, std::string_view pattern,
                          const CodePage& codePage) {
  std::size_t p = 0;
  while (p < pattern.size()) {
    if (pos >= text.size()) return kNoMatch;
    std::size_t textLength = 0;
    std::size_t patternLength = 0;
    if (codePage.FoldedChar(text, pos, &textLength) != codePage.FoldedChar(pattern, p, &patternLength)) {
      return kNoMatch;
    }
    pos += textLength;
    p += patternLength;
  }
  return pos;
}

// True when `pattern` stands in `text` at byte `pos` (a character boundary)
// byte for byte, made of the same characters: a pattern that ends in the lead
// byte of a pair does not match the first half of that pair.
bool MatchExactAt(std::string_view text, std::size_t pos, std::string_view pattern,
                  const CodePage& codePage) {
  if (text.size() - pos < pattern.size() || text.compare(pos, pattern.size(), pattern) != 0) return false;
  std::size_t p = 0;
  while (p < pattern.size()) {
    const std::size_t length = codePage.CharLength(pattern, p);
    if (codePage.CharLength(text, pos + p) != length) return false;
    p += length;
  }
  return true;
}

}  // namespace

std::string ReverseStr(std::string_view text) { return std::string(text.rbegin(), text.rend()); }

// The search the two programs were first written with reversed both texts and
// compared bytes, so in CP932 it took the 0x5C trail byte of a character such
// as 0x83 0x5C for a backslash and split the character in two. Here only
// character boundaries are tried; on text without double-byte characters the
// result is the same.
std::size_t LastPos(std::string_view pattern, std::string_view text, const CodePage& codePage) {
  if (pattern.empty() || pattern.size() > text.size()) return 0;
  std::size_t found = 0;
  for (std::size_t pos = 0; pos + pattern.size() <= text.size(); pos += codePage.CharLength(text, pos)) {
    if (MatchExactAt(text, pos, pattern, codePage)) found = pos + 1;
  }
  return found;
}

bool ContainsText(std::string_view text, std::string_view pattern, const CodePage& codePage) {
  if (pattern.empty()) return true;
  for (std::size_t pos = 0; pos < text.size(); pos += codePage.CharLength(text, pos)) {
    if (MatchFoldedAt(text, pos, pattern, codePage) != kNoMatch) return true;
  }
  return false;
}

std::string ReplaceText(std::string_view text, std::string_view pattern, std::string_view replacement,
                        const CodePage& codePage) {
  if (pattern.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = MatchFoldedAt(text, pos, pattern, codePage);
    if (end != kNoMatch) {
      out.append(replacement);
      pos = end;
    } else {
      const std::size_t length = codePage.CharLength(text, pos);
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

std::size_t MatchPrefixText(std::string_view text, std::string_view prefix, const CodePage& codePage) {
  const std::size_t end = MatchFoldedAt(text, 0, prefix, codePage);
  return end == kNoMatch ? std::string_view::npos : end;
}

bool SameText(std::string_view a, std::string_view b, const CodePage& codePage) {
  return MatchFoldedAt(a, 0, b, codePage) == a.size();
}

std::string SourceText(std::string_view utf8, const CodePage& codePage) {
  if (codePage.IsUtf8()) return std::string(utf8);
  return codePage.FromUtf8(utf8);
}

std::string ShortenForDisplay(std::string_view text, std::size_t limit, const CodePage& codePage) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = end + codePage.CharLength(text, end);
    if (next > limit) break;
    end = next;
  }
  std::string shown(text.substr(0, end));
  shown += "...";
  return shown;
}

}  // namespace dartlaunch
