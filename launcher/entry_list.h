// The entry list file: one "name=value" entry per line, in file order.
//
// Only the names are kept: a load reads the file piece by piece and keeps each
// line's name, so a list costs about the size of its names (a third of a
// typical list file), never a copy of the file. A value is read back from the
// file when it is asked for (ValueOf): at the place noted at the load while the
// file is unchanged (the same stamp, and the line there still holds the name),
// otherwise from the file as it is now. A value is thus what the file says
// when it is asked for. A list made from text keeps that text for its values.
// Lines end at CR LF, LF or CR alone; a NUL byte ends the text; a line end at
// the very end adds no empty line; an empty file has no lines. The name of a
// line is the text before its first '=' (empty for a line without '='); the
// value is everything after that '=' to the line's end.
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
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/large_buffer.h"

namespace dartlaunch {

class LineReader;

class EntryList {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // An empty list.
  EntryList();
  ~EntryList();
  EntryList(EntryList&&) noexcept;
  EntryList& operator=(EntryList&&) noexcept;
  // The list in `text`, kept as a copy for the values. Throws
  // std::length_error when it is 4 GiB or larger.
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
  // equals `name` ignoring case; empty when none does. For a loaded list, read
  // from the file (see above): throws std::system_error naming the file when
  // it is gone (ENOENT) or cannot be read.
  std::string ValueOf(std::string_view name) const;
  // ValueOf for what is asked at every keystroke, which never reads more
  // than the few lines around the entry's place at the load: the same answer
  // while the file is unchanged (and for a list made from text); in a file
  // changed since, the value of the line now at that place when it still
  // holds the name (an earlier line may have come to hold it too), otherwise
  // nullopt: only the whole file as it is now could tell. Empty, not
  // nullopt, for a name the list does not hold. Throws as ValueOf.
  std::optional<std::string> ValueAtItsPlace(std::string_view name) const;
  // The first line, in file order, whose name starts with `prefix` ignoring
  // case; npos when none does. An empty prefix matches line 0.
  std::size_t FindPrefix(std::string_view prefix) const;

  // Builds the index the lookups use, unless it is built already; the lookups
  // do it themselves when needed. Throws std::bad_alloc when memory runs out.
  void PrepareLookups() const;

  // PrepareLookups on a thread of its own, at the lowest priority (the
  // window's thread and the display server go first), which keeps `list`
  // alive until it is done; join the thread before the program ends. From
  // this call on, lookups do not wait for the index: until it is complete
  // they go through the lines in file order, which costs time in proportion
  // to where the first match is, so a window stays responsive while a long
  // list's index is built. Returns a thread that is not joinable, and starts
  // none, when the index is complete already or an earlier call is building
  // it (so each window over a list kept between windows need not wait for
  // another's thread), and for a null `list`. Throws std::system_error when
  // no thread can be started; the first lookup then builds the index.
  static std::thread PrepareLookupsOnThread(std::shared_ptr<const EntryList> list);

 private:
  // Private layout is the implementation's; see entry_list.cpp.
  struct Index;

  explicit EntryList(const CodePage& codePage);
  // Keeps the names of the lines `lines` gives; `sizeHint` is the text's
  // expected size.
  void Collect(LineReader& lines, std::uint64_t sizeHint);
  const Index& Lookups() const;
  // The index when it is complete; nullptr while PrepareLookups is building
  // it; otherwise builds it here (Lookups).
  const Index* ReadyLookups() const;
  std::size_t FindName(const std::string& key) const;
  // ValueOf, or with `placeOnly` ValueAtItsPlace.
  std::optional<std::string> LookUpValue(std::string_view name, bool placeOnly) const;
  // The value of `line`, found through `key`; with `placeOnly`, nullopt
  // where ValueOf would read the whole file.
  std::optional<std::string> ReadValue(std::size_t line, const std::string& key, bool placeOnly) const;
  template <typename Stop>
  std::size_t ScanLines(Stop stop) const;
  void BuildIndex(Index& index) const;
  std::string_view KeyText(std::uint32_t start) const;
  std::size_t FirstLine(const Index& index, std::size_t from, std::size_t to) const;

  const CodePage* codePage_ = nullptr;
  // Each line's name followed by '=', or a lone '\n' for a line without '=',
  // one after the other; a NUL follows the last (names_.data()[namesSize_]).
  platform::LargeBuffer names_;
  std::size_t namesSize_ = 0;
  // Where each line's name starts in names_, then namesSize_; lines_ + 1 of
  // them in use.
  platform::LargeArray<std::uint32_t> lineStarts_;
  std::size_t lines_ = 0;
  // The offset in the text of every kMarkEvery-th line (0, kMarkEvery, ...),
  // where a value is read back from.
  std::vector<std::uint32_t> marks_;
  // Where the values are: the file at path_ as its stamp_ says it was when
  // loaded, or text_ for a list made from text.
  std::string path_;
  platform::FileStamp stamp_;
  std::string text_;
  // The name index, built once when first needed; null in an empty list.
  std::unique_ptr<Index> index_;
  // Per byte: the key byte of a byte that is a character of its own whose
  // upper-case form is ASCII; 0 when the byte needs CodePage::FoldedChar
  // (and for '=', which ends a name).
  std::array<unsigned char, 256> byteKey_{};
};

}  // namespace dartlaunch
