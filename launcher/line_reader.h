// The lines of an entry list's text, one at a time, from text in memory or
// from a file read piece by piece, so that a file of any size is gone through
// with a buffer of kChunk bytes (more only for a longer line).
//
// Lines end at CR LF, LF or CR alone; a NUL byte ends the text; a line end at
// the very end adds no empty line; an empty text has no lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/files.h"

namespace dartlaunch {

class LineReader {
 public:
  // The lines of `text` from `offset` on (the start of a line).
  LineReader(std::string_view text, std::uint64_t offset = 0);
  // The lines of `file` from `offset` on (the start of a line); the reader
  // moves the file's position there. `file` must outlive the reader.
  LineReader(platform::FileReader& file, std::uint64_t offset = 0);

  // The next line, without its line break, and the offset of its first byte
  // in the text; false when there are no more. The line stays valid until
  // the next call. Throws std::system_error (naming the file) when the file
  // cannot be read, std::bad_alloc when a line outgrows memory.
  bool Next(std::string_view& line, std::uint64_t& offset);

  // The file is read this many bytes at a time (more for a longer line).
  static constexpr std::size_t kChunk = std::size_t{256} << 10;

 private:
  // Reads more of the file after the bytes not yet handed out; false at the
  // end of the text.
  bool Refill();

  platform::FileReader* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  const char* data_ = nullptr;  // the text, or buffer_
  std::size_t begin_ = 0;       // the first byte not handed out yet
  std::size_t end_ = 0;         // the end of the bytes read
  std::uint64_t dataOffset_ = 0;  // the offset in the text of data_[0]
  bool ended_ = false;          // nothing comes after data_[end_)
};

}  // namespace dartlaunch
