// The entry list file: one "name=value" entry per line, in file order.
//
// The file is read with one read into one buffer; names and values are views
// into it, so a list of a million lines costs little more than the file.
// Lines end at CR LF, LF or CR alone; a NUL byte ends the text; a line end at
// the very end adds no empty line; an empty file has no lines. Lines are kept
// exactly as read. The name of a line is the text before its first '=' (empty
// for a line without '='); the value is everything after that '='.
//
// Both lookups compare names ignoring case by the one rule of common/text.h,
// through an index of the lines ordered by their case-folded names, so a
// lookup costs a few dozen name comparisons. Loading only splits the lines;
// the index is built by the first lookup, or earlier by PrepareLookups, which
// a window calls once it has appeared so that the user does not wait for the
// index before seeing it.
// The code page given must outlive the list.
// A list may be read from several threads at once, the first lookups included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/large_buffer.h"

namespace dartlaunch {

class EntryList {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // An empty list.
  EntryList();
  ~EntryList();
  EntryList(EntryList&&) noexcept;
  EntryList& operator=(EntryList&&) noexcept;
  // A copy of `text` as the file's content. Throws std::length_error when it
  // is 4 GiB or larger.
  explicit EntryList(std::string_view text, const CodePage& codePage = CodePage::Active());
  // Loads the file at `path`. Throws std::system_error naming the path when the
  // file does not exist (ENOENT), is a directory (EISDIR), is anything else
  // that is not a regular file (platform::NotARegularFile(): a FIFO or a
  // device, which is never read and never blocks the load), cannot be opened
  // or read, or is 4 GiB or larger (EFBIG).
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

  // Builds the index the lookups use, unless it is built already; the lookups
  // do it themselves when needed. Throws std::bad_alloc when memory runs out.
  void PrepareLookups() const;

  // PrepareLookups on a thread of its own, which keeps `list` alive until it
  // is done; join the thread before the program ends. From this call on,
  // lookups do not wait for the index: until it is complete they go through
  // the lines in file order, which costs time in proportion to where the
  // first match is, so a window stays responsive while a long list's index is
  // built. Returns a thread that is not joinable, and starts none, when the
  // index is complete already or an earlier call is building it (so each
  // window over a list kept between windows need not wait for another's
  // thread), and for a null `list`. Throws std::system_error when no thread
  // can be started; the first lookup then builds the index.
  static std::thread PrepareLookupsOnThread(std::shared_ptr<const EntryList> list);

 private:
  // Private layout is the implementation's; see entry_list.cpp.
  struct Index;

  EntryList(platform::LargeBuffer text, const CodePage& codePage);
  void Split();
  const Index& Lookups() const;
  // The index when it is complete; nullptr while PrepareLookups is building
  // it; otherwise builds it here (Lookups).
  const Index* ReadyLookups() const;
  template <typename Stop>
  std::size_t ScanLines(Stop stop) const;
  void BuildIndex(Index& index) const;
  std::size_t LineEnd(std::size_t index) const;
  std::string_view KeyText(std::uint32_t start) const;
  std::size_t FirstLine(const Index& index, std::size_t from, std::size_t to) const;

  // The file's content; text_.data()[text_.size()] is a NUL.
  platform::LargeBuffer text_;
  const CodePage* codePage_ = nullptr;
  // Offset of each line's first byte, then the offset where the text ends.
  platform::LargeArray<std::uint32_t> lineStarts_;
  // The name index, built once when first needed; null in an empty list.
  std::unique_ptr<Index> index_;
  // Per byte: the key byte of a byte that is a character of its own whose
  // upper-case form is ASCII; 0 when the byte needs CodePage::FoldedChar
  // (and for '=', which ends a name).
  std::array<unsigned char, 256> byteKey_{};
};

}  // namespace dartlaunch
