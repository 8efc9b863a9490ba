// Text helpers over bytes in a code page.
//
// "Ignoring case" everywhere in the programs means one rule: the two texts are
// compared character by character (never byte by byte) after mapping each
// character to upper case (CodePage::FoldedChar). Positions and lengths count
// bytes; every match starts and ends on a character boundary, so the trail
// byte of a double-byte character is never taken for an ASCII character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace dartlaunch {

// The programs' own texts (messages) are written in UTF-8 in the source; this
// gives such a text in `codePage`, like every other text of the core.
std::string SourceText(std::string_view utf8, const CodePage& codePage = CodePage::Active());

// The bytes of `text` in reverse order.
std::string ReverseStr(std::string_view text);

// 1-based byte position at which the last occurrence of `pattern` in `text`
// begins (exact comparison, on character boundaries only); 0 when there is none
// or `pattern` is empty.
std::size_t LastPos(std::string_view pattern, std::string_view text,
                    const CodePage& codePage = CodePage::Active());

// True when `pattern` occurs in `text` ignoring case. An empty pattern occurs.
bool ContainsText(std::string_view text, std::string_view pattern,
                  const CodePage& codePage = CodePage::Active());

// `text` with every occurrence of `pattern` (found ignoring case, left to
// right, not overlapping) replaced by `replacement` as given. Text brought in
// by a replacement is never searched again; all other text keeps its case.
// An empty pattern replaces nothing.
std::string ReplaceText(std::string_view text, std::string_view pattern,
                        std::string_view replacement,
                        const CodePage& codePage = CodePage::Active());

// When `text` starts with `prefix` ignoring case, the byte length of the part
// of `text` that matched it (which can differ from prefix.size() when a
// character and its upper-case form differ in length); otherwise npos.
std::size_t MatchPrefixText(std::string_view text, std::string_view prefix,
                            const CodePage& codePage = CodePage::Active());

// True when the two texts are equal ignoring case.
bool SameText(std::string_view a, std::string_view b,
              const CodePage& codePage = CodePage::Active());

// The most bytes of a file's text (a value, a path, a command line) that a
// window title, label or message box shows: window systems refuse titles of
// some megabytes, and nobody reads further.
inline constexpr std::size_t kDisplayTextLimit = 4000;

// `text` as it may be shown: unchanged when it has at most `limit` bytes;
// otherwise its first characters that fit in `limit` bytes (never part of a
// character) followed by "...".
std::string ShortenForDisplay(std::string_view text, std::size_t limit = kDisplayTextLimit,
                              const CodePage& codePage = CodePage::Active());

}  // namespace dartlaunch
