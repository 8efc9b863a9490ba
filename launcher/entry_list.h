// The entry list file: one "name=value" entry per line, in file order.
//
// The file is read with one read into one buffer; names and values are views
// into it, so a list of a million lines costs little more than the file.
// Lines end at CR LF, LF or CR alone; a NUL byte ends the text; a line end at
// the very end adds no empty line; an empty file has no lines. Lines are kept
// exactly as read. The name of a line is the text before its first '=' (empty
// for a line without '='); the value is everything after that '='.
//
// Both lookups compare names ignoring case by the one rule of common/text.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace dartlaunch {

class EntryList {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // An empty list.
  EntryList() = default;
  // Takes `text` as the file's content.
  explicit EntryList(std::string text, const CodePage& codePage = CodePage::Active());
  // Loads the file at `path`. Throws std::system_error naming the path when the
  // file cannot be opened or read.
  static EntryList Load(const std::string& path, const CodePage& codePage = CodePage::Active());

  std::size_t Count() const;
  // The name of line `index` (0-based, < Count()).
  std::string_view Name(std::size_t index) const;
  // The value of the first line, in file order, that holds '=' and whose name
  // equals `name` ignoring case; empty when none does.
  std::string_view ValueOf(std::string_view name) const;
  // The first line, in file order, whose name starts with `prefix` ignoring
  // case; npos when none does. An empty prefix matches line 0.
  std::size_t FindPrefix(std::string_view prefix) const;

 private:
  // Private layout is the implementation's; see entry_list.cpp.
  std::string text_;
  const CodePage* codePage_ = nullptr;
  std::vector<std::uint32_t> lineStarts_;
  std::vector<std::uint32_t> nameEnds_;
  std::vector<std::uint32_t> sortedByName_;
};

}  // namespace dartlaunch
