#include "launcher/line_reader.h"

#include <cstring>

namespace dartlaunch {
namespace {

// The first CR or LF in [p, end), or end. Eight bytes at a time where the
// byte order allows: a byte equal to c makes (w ^ c) have a zero byte, and the
// lowest flagged byte of the zero-byte test is exact.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  while (end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t lf = word ^ (kOnes * '\n');
    const std::uint64_t cr = word ^ (kOnes * '\r');
    const std::uint64_t found = (((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr)) & kHigh;
    if (found != 0) return p + (__builtin_ctzll(found) >> 3);
    p += 8;
  }
#endif
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

}  // namespace

LineReader::LineReader(std::string_view text, std::uint64_t offset) : ended_(true) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  data_ = text.data();
  end_ = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()) : text.size();
  begin_ = offset < end_ ? static_cast<std::size_t>(offset) : end_;
}

LineReader::LineReader(platform::FileReader& file, std::uint64_t offset)
    : file_(&file), buffer_(new char[kChunk]), capacity_(kChunk), dataOffset_(offset) {
  data_ = buffer_.get();
  file.Seek(offset);
}

bool LineReader::Next(std::string_view& line, std::uint64_t& offset) {
  for (;;) {
    const char* const start = data_ + begin_;
    const char* const stop = data_ + end_;
    const char* const lineBreak = FindLineBreak(start, stop);
    // A CR at the end of what was read may be the first half of CR LF.
    const bool whole = lineBreak < stop && (*lineBreak == '\n' || lineBreak + 1 < stop || ended_);
    if (whole) {
      line = std::string_view(start, static_cast<std::size_t>(lineBreak - start));
      offset = dataOffset_ + begin_;
      const bool crlf = *lineBreak == '\r' && lineBreak + 1 < stop && lineBreak[1] == '\n';
      begin_ = static_cast<std::size_t>(lineBreak - data_) + (crlf ? 2 : 1);
      return true;
    }
    if (ended_) {
      if (start == stop) return false;
      line = std::string_view(start, static_cast<std::size_t>(stop - start));
      offset = dataOffset_ + begin_;
      begin_ = end_;
      return true;
    }
    if (!Refill()) ended_ = true;
  }
}

bool LineReader::Refill() {
  // Keep the line begun; make room behind it, doubling the buffer for a line
  // longer than it.
  const std::size_t kept = end_ - begin_;
  if (begin_ == 0 && end_ == capacity_) {
    std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
    std::memcpy(larger.get(), buffer_.get(), kept);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  } else if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
  }
  data_ = buffer_.get();
  dataOffset_ += begin_;
  begin_ = 0;
  end_ = kept;
  const std::size_t got = file_->Read(buffer_.get() + end_, capacity_ - end_);
  if (got == 0) return false;
  // A NUL ends the text: nothing after it is read.
  const void* nul = std::memchr(buffer_.get() + end_, '\0', got);
  if (nul != nullptr) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.get());
    return false;
  }
  end_ += got;
  return true;
}

}  // namespace dartlaunch
