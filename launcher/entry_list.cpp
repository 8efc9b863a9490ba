// The entry list: the names of the lines, the name index, and values read
// back from the file.
//
// Loading keeps, for each line, its name followed by '=' (or a lone '\n' for
// a line without '='), one after the other in names_, and where each starts;
// every kMarkEvery-th line's offset in the file is noted, so that a value is
// read back by skipping at most that many lines from a mark. The index is
// built under a std::once_flag by the first lookup or PrepareLookups. It lives
// on the heap, beside the names, so that moving the list moves neither.
//
// Index. Every name is given a key: its characters mapped to upper case by
// CodePage::FoldedChar, each folded value written in the bit pattern of UTF-8
// (one to four bytes below 0x200000, six above). That pattern is prefix-free
// and no key byte is 0, so
//  - two names are equal ignoring case exactly when their keys are equal, and
//  - a name starts with a prefix ignoring case exactly when its key starts
//    with the prefix's key,
// which makes the names starting with a prefix one run of the lines ordered by
// key. Index::sortedByName holds the offsets in names_ of the lines that have
// '=', in that order, equal keys in file order (offsets grow with line numbers). A
// lookup is a binary search for the run; the answer is the smallest offset in
// it, found through Index::blockMin, turned into a line number.
//
// Building the index is a most-significant-digit radix sort: the lines are
// distributed by their first key byte as the text is split, then each bucket
// is sorted by the next eight key bytes, cached beside the offsets so that the
// sort does not go back to the names; names that share all of them are read
// again eight key bytes further on. Small buckets use a comparison sort.
// Bytes whose upper case is ASCII skip FoldedChar through byteKey_.
//
// A key is read from a name's first byte up to the '=' after it. The cursor is
// given the names from there to their end rather than the name alone;
// that changes nothing, since '=' is never part of a multi-byte character in
// the supported code pages, and it spares finding each '=' first.
#include "launcher/entry_list.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "launcher/line_reader.h"
#include "platform/files.h"
#include "platform/thread_priority.h"

namespace dartlaunch {
namespace {

// Offsets are 32-bit; the end of the text must be one of them.
constexpr std::uint64_t kMaxTextSize = std::numeric_limits<std::uint32_t>::max();

constexpr std::size_t kBlockShift = 6;  // blockMin_ covers 64 entries per value
constexpr std::size_t kBlock = std::size_t{1} << kBlockShift;

// A value is read back from the mark of every this many lines.
constexpr std::size_t kMarkEvery = 64;

// Buckets up to this size are finished by a comparison sort.
constexpr std::size_t kSmallBucket = 96;

// Bytes that end a name: '=', the line breaks, and the NUL that ends the text.
struct NameStops {
  bool stops[256] = {};
  constexpr NameStops() {
    stops[static_cast<unsigned char>('=')] = true;
    stops[static_cast<unsigned char>('\n')] = true;
    stops[static_cast<unsigned char>('\r')] = true;
    stops[0] = true;
  }
};
constexpr NameStops kNameStops;

// ---------------------------------------------------------------------------
// Keys

// Writes the key bytes of folded value `v`; returns how many (1 to 6).
std::size_t EncodeFolded(char32_t v, unsigned char* out) {
  if (v < 0x80) {
    out[0] = static_cast<unsigned char>(v);
    return 1;
  }
  if (v < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (v >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    return 2;
  }
  if (v < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (v >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    return 3;
  }
  if (v < 0x200000) {
    out[0] = static_cast<unsigned char>(0xF0 | (v >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
    return 4;
  }
  // Not produced by the code pages of today; kept injective all the same.
  out[0] = static_cast<unsigned char>(0xF8 | (v >> 30));
  for (int i = 1; i <= 5; ++i) {
    out[i] = static_cast<unsigned char>(0x80 | ((v >> (6 * (5 - i))) & 0x3F));
  }
  return 6;
}

// Reads the key of a name byte by byte: `text` starts with the name and goes
// on to its line's '=' or beyond; the key ends at the first '=' or with `text`.
// byteKey['='] must be 0.
class KeyCursor {
 public:
  KeyCursor(const CodePage& codePage, const unsigned char* byteKey, std::string_view text)
      : codePage_(codePage), byteKey_(byteKey), name_(text) {}

  // The next key byte; 0 once the key has ended.
  unsigned char Next() {
    if (pending_ < pendingEnd_) return buffer_[pending_++];
    if (pos_ >= name_.size()) return 0;
    const unsigned char byte = static_cast<unsigned char>(name_[pos_]);
    const unsigned char key = byteKey_[byte];
    if (key != 0) {
      ++pos_;
      return key;
    }
    if (byte == '=') {
      name_ = name_.substr(0, pos_);
      return 0;
    }
    std::size_t length = 1;
    const char32_t folded = codePage_.FoldedChar(name_, pos_, &length);
    pos_ += std::max<std::size_t>(length, 1);
    pendingEnd_ = EncodeFolded(folded, buffer_);
    pending_ = 1;
    return buffer_[0];
  }

  void Skip(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Next();
  }

  // The next eight key bytes, most significant first, zero-padded.
  std::uint64_t NextChunk() {
    std::uint64_t chunk = 0;
    for (int i = 0; i < 8; ++i) chunk = chunk << 8 | Next();
    return chunk;
  }

 private:
  const CodePage& codePage_;
  const unsigned char* byteKey_;
  std::string_view name_;
  std::size_t pos_ = 0;
  unsigned char buffer_[6] = {};
  std::size_t pending_ = 0;
  std::size_t pendingEnd_ = 0;
};

// Key bytes [depth, depth + 8) of the name that `text` starts with, most
// significant first, zero-padded; as KeyCursor gives them, with a shortcut for
// names whose bytes up there all have a one-byte key.
std::uint64_t ChunkAt(const CodePage& codePage, const unsigned char* byteKey,
                      std::string_view text, std::size_t depth) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  if (depth + 8 <= text.size()) {
    std::size_t i = 0;
    while (i < depth && byteKey[s[i]] != 0) ++i;
    if (i == depth) {
      std::uint64_t chunk = 0;
      std::size_t j = 0;
      for (; j < 8; ++j) {
        const unsigned char key = byteKey[s[depth + j]];
        if (key == 0) break;
        chunk = chunk << 8 | key;
      }
      if (j == 8) return chunk;
      if (s[depth + j] == '=') return j == 0 ? 0 : chunk << (8 * (8 - j));
    }
  }
  KeyCursor cursor(codePage, byteKey, text);
  cursor.Skip(depth);
  return cursor.NextChunk();
}

// The whole key of `text` (a query).
std::string KeyOf(const CodePage& codePage, const unsigned char* byteKey, std::string_view text) {
  // Built per character rather than through KeyCursor: a query may hold a NUL,
  // whose key byte 0 must not end the key.
  std::string key;
  key.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (byteKey[b] != 0) {
      key.push_back(static_cast<char>(byteKey[b]));
      ++pos;
      continue;
    }
    std::size_t length = 1;
    unsigned char bytes[6];
    const std::size_t count = EncodeFolded(codePage.FoldedChar(text, pos, &length), bytes);
    key.append(reinterpret_cast<const char*>(bytes), count);
    pos += std::max<std::size_t>(length, 1);
  }
  return key;
}

// How a name's key relates to a query key.
enum class Order { kLess, kStartsWith, kEqual, kGreater };

Order CompareToKey(const CodePage& codePage, const unsigned char* byteKey, std::string_view name,
                   std::string_view key) {
  KeyCursor cursor(codePage, byteKey, name);
  for (const char k : key) {
    const unsigned char b = cursor.Next();
    const unsigned char q = static_cast<unsigned char>(k);
    if (b == 0) return Order::kLess;  // the name ended first
    if (b != q) return b < q ? Order::kLess : Order::kGreater;
  }
  return cursor.Next() == 0 ? Order::kEqual : Order::kStartsWith;
}

// ---------------------------------------------------------------------------
// Sorting

int LeadingZeros(std::uint64_t x) {  // x != 0
#if defined(__GNUC__)
  return __builtin_clzll(x);
#else
  int n = 0;
  while (!(x & (std::uint64_t{1} << 63))) {
    x <<= 1;
    ++n;
  }
  return n;
#endif
}

inline void Prefetch(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// Sorts runs of line offsets by key; see the top of the file.
class IndexSorter {
 public:
  IndexSorter(std::string_view text, const CodePage& codePage, const unsigned char* byteKey)
      : text_(text), codePage_(codePage), byteKey_(byteKey) {}

  // Sorts starts[0, n) by key, where keys[i] holds key bytes [depth, depth + 8)
  // of the line at starts[i] and all keys agree before `depth`; equal keys
  // keep their order.
  void Sort(std::uint32_t* starts, std::uint64_t* keys, std::size_t n, std::size_t depth) {
    if (scratchStarts_.size() < n) {
      scratchStarts_.resize(n);
      scratchKeys_.resize(n);
    }
    tasks_.push_back(Task{starts, keys, n, depth, false});
    while (!tasks_.empty()) {
      const Task task = tasks_.back();
      tasks_.pop_back();
      Run(task);
    }
  }

 private:
  struct Task {
    std::uint32_t* starts;
    std::uint64_t* keys;
    std::size_t n;
    std::size_t depth;  // key offset of the cached chunks' first byte
    bool reload;        // the chunks are used up: read the ones at `depth` first
  };

  // The lines of a run lie all over the text: their text is fetched ahead so
  // that the cache misses overlap.
  void Reload(const Task& task) {
    for (std::size_t i = 0; i < task.n; ++i) {
      if (i + 16 < task.n) Prefetch(text_.data() + task.starts[i + 16]);
      task.keys[i] = ChunkAt(codePage_, byteKey_, text_.substr(task.starts[i]), task.depth);
    }
  }

  // Queues every run of equal chunks whose keys go on (last byte not 0) for
  // sorting by the next chunk.
  void QueueUnfinishedRuns(const Task& task) {
    for (std::size_t i = 0; i < task.n;) {
      std::size_t j = i + 1;
      while (j < task.n && task.keys[j] == task.keys[i]) ++j;
      if (j - i > 1 && (task.keys[i] & 0xFF) != 0) {
        tasks_.push_back(Task{task.starts + i, task.keys + i, j - i, task.depth + 8, true});
      }
      i = j;
    }
  }

  void SortSmall(const Task& task) {
    struct Item {
      std::uint64_t key;
      std::uint32_t start;
    };
    Item items[kSmallBucket];
    for (std::size_t i = 0; i < task.n; ++i) items[i] = Item{task.keys[i], task.starts[i]};
    std::sort(items, items + task.n, [](const Item& a, const Item& b) {
      return a.key != b.key ? a.key < b.key : a.start < b.start;
    });
    for (std::size_t i = 0; i < task.n; ++i) {
      task.keys[i] = items[i].key;
      task.starts[i] = items[i].start;
    }
    QueueUnfinishedRuns(task);
  }

  void Run(Task task) {
    // The bits in which the chunks differ; equal chunks either end their keys
    // (the lines stay in file order) or are read further.
    std::uint64_t differ = 0;
    for (;;) {
      if (task.reload) Reload(task);
      for (std::size_t i = 1; i < task.n; ++i) differ |= task.keys[i] ^ task.keys[0];
      if (differ != 0) break;
      if ((task.keys[0] & 0xFF) == 0) return;
      task.depth += 8;
      task.reload = true;
    }
    if (task.n <= kSmallBucket) {
      SortSmall(task);
      return;
    }
    // One stable distribution by the first byte in which the chunks differ.
    const unsigned byte = static_cast<unsigned>(LeadingZeros(differ)) / 8;
    const unsigned shift = 56 - 8 * byte;
    std::size_t counts[256] = {};
    for (std::size_t i = 0; i < task.n; ++i) ++counts[(task.keys[i] >> shift) & 0xFF];
    std::size_t offsets[256];
    std::size_t next[256];
    std::size_t sum = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      offsets[b] = next[b] = sum;
      sum += counts[b];
    }
    for (std::size_t i = 0; i < task.n; ++i) {
      const std::size_t b = (task.keys[i] >> shift) & 0xFF;
      scratchStarts_[next[b]] = task.starts[i];
      scratchKeys_[next[b]] = task.keys[i];
      ++next[b];
    }
    std::copy_n(scratchStarts_.begin(), task.n, task.starts);
    std::copy_n(scratchKeys_.begin(), task.n, task.keys);
    // Bucket 0 holds keys that have ended: all equal, in file order. Past the
    // chunk's last byte the next chunk decides.
    for (std::size_t b = 1; b < 256; ++b) {
      if (counts[b] < 2) continue;
      tasks_.push_back(Task{task.starts + offsets[b], task.keys + offsets[b], counts[b],
                            byte == 7 ? task.depth + 8 : task.depth, byte == 7});
    }
  }

  std::string_view text_;
  const CodePage& codePage_;
  const unsigned char* byteKey_;
  std::vector<std::uint32_t> scratchStarts_;
  std::vector<std::uint64_t> scratchKeys_;
  std::vector<Task> tasks_;
};

}  // namespace

// ---------------------------------------------------------------------------

struct EntryList::Index {
  std::once_flag built;
  // The index below is complete.
  std::atomic<bool> ready{false};
  // PrepareLookupsOnThread has started building it on another thread.
  std::atomic<bool> building{false};
  // The start offsets in names_ of the lines that hold '=', ordered by folded
  // name, equal names in file order.
  platform::LargeArray<std::uint32_t> sortedByName;
  // The smallest offset in each block of 64 entries of sortedByName.
  std::vector<std::uint32_t> blockMin;
};

EntryList::EntryList() = default;
EntryList::~EntryList() = default;
EntryList::EntryList(EntryList&&) noexcept = default;
EntryList& EntryList::operator=(EntryList&&) noexcept = default;

EntryList::EntryList(const CodePage& codePage) : codePage_(&codePage) {
  // Bytes that are a character of their own wherever they stand (ASCII in the
  // multi-byte pages, every byte in a single-byte page) and fold to ASCII.
  // '=' stays 0: it ends a name.
  const bool multiByte = codePage.IsUtf8() || codePage.IsDoubleByte();
  for (unsigned b = 1; b < 256; ++b) {
    if (b == '=' || (multiByte && b >= 0x80)) continue;
    const char c = static_cast<char>(b);
    std::size_t length = 1;
    const char32_t folded = codePage.FoldedChar(std::string_view(&c, 1), 0, &length);
    if (length == 1 && folded > 0 && folded < 0x80) byteKey_[b] = static_cast<unsigned char>(folded);
  }
  index_ = std::make_unique<Index>();
}

EntryList::EntryList(std::string_view text, const CodePage& codePage) : EntryList(codePage) {
  if (text.size() > kMaxTextSize) throw std::length_error("entry list text of 4 GiB or more");
  text_ = std::string(text);
  LineReader lines(text_);
  Collect(lines, text_.size());
}

EntryList EntryList::Load(const std::string& path, const CodePage& codePage) {
  // Refuses a FIFO or a device before reading anything, without blocking.
  std::optional<platform::FileReader> file = platform::FileReader::Open(path);
  if (!file) throw std::system_error(ENOENT, std::generic_category(), path);
  if (file->Stamp().size > kMaxTextSize) throw std::system_error(EFBIG, std::generic_category(), path);
  EntryList list(codePage);
  list.path_ = path;
  list.stamp_ = file->Stamp();
  LineReader lines(*file);
  list.Collect(lines, file->Stamp().size);
  return list;
}

namespace {

// `array`, holding `used` elements, with room for twice as many.
template <class T>
platform::LargeArray<T> Doubled(const platform::LargeArray<T>& array, std::size_t used) {
  platform::LargeArray<T> larger(array.size() * 2);
  std::memcpy(larger.data(), array.data(), used * sizeof(T));
  return larger;
}

}  // namespace

void EntryList::Collect(LineReader& lines, std::uint64_t sizeHint) {
  // Room for the names of the whole text as expected: they are never longer
  // than their lines with the line ends. The tables start with room for lines
  // of 24 bytes on average. Memory not written to costs nothing where the
  // buffers are mapped; a text that outgrows them (a file that grows while
  // it is read, lines shorter than that) doubles them.
  platform::LargeBuffer names(static_cast<std::size_t>(sizeHint) + 64);
  platform::LargeArray<std::uint32_t> starts(static_cast<std::size_t>(sizeHint / 24) + 64);
  std::size_t used = 0;
  std::size_t count = 0;
  std::string_view line;
  std::uint64_t offset = 0;
  while (lines.Next(line, offset)) {
    if (offset + line.size() > kMaxTextSize) {
      throw std::system_error(EFBIG, std::generic_category(), path_);
    }
    if (count % kMarkEvery == 0) marks_.push_back(static_cast<std::uint32_t>(offset));
    const void* equals = std::memchr(line.data(), '=', line.size());
    const std::size_t length =
        equals ? static_cast<std::size_t>(static_cast<const char*>(equals) - line.data()) + 1 : 1;
    if (used + length + 1 > names.size()) {
      platform::LargeBuffer larger(names.size() * 2 + length);
      std::memcpy(larger.data(), names.data(), used);
      names = std::move(larger);
    }
    if (count + 2 > starts.size()) starts = Doubled(starts, count);
    starts[count++] = static_cast<std::uint32_t>(used);
    if (equals) {
      std::memcpy(names.data() + used, line.data(), length);
    } else {
      names.data()[used] = '\n';
    }
    used += length;
  }
  starts[count] = static_cast<std::uint32_t>(used);
  names.data()[used] = '\0';
  names_ = std::move(names);
  namesSize_ = used;
  lineStarts_ = std::move(starts);
  lines_ = count;
  marks_.shrink_to_fit();
}

const EntryList::Index& EntryList::Lookups() const {
  std::call_once(index_->built, [this] {
    BuildIndex(*index_);
    index_->ready.store(true, std::memory_order_release);
  });
  return *index_;
}

const EntryList::Index* EntryList::ReadyLookups() const {
  if (index_->ready.load(std::memory_order_acquire)) return index_.get();
  // Being built elsewhere: a lookup must not wait for the whole index.
  if (index_->building.load(std::memory_order_acquire)) return nullptr;
  return &Lookups();
}

void EntryList::PrepareLookups() const {
  if (index_) Lookups();
}

std::thread EntryList::PrepareLookupsOnThread(std::shared_ptr<const EntryList> list) {
  if (!list || !list->index_ || list->index_->ready.load(std::memory_order_acquire)) return {};
  // One thread per list builds its index; later calls leave it to that one.
  if (list->index_->building.exchange(true, std::memory_order_acq_rel)) return {};
  Index& index = *list->index_;
  try {
    return std::thread([list = std::move(list)] {
      platform::LowerCurrentThreadPriority();
      try {
        list->PrepareLookups();
      } catch (const std::bad_alloc&) {
        // Lookups go on scanning the lines.
      }
    });
  } catch (...) {
    // Without the thread, the first lookup builds the index after all.
    index.building.store(false, std::memory_order_release);
    throw;
  }
}

// The lines that hold '=', in file order, until `stop` says the line is the
// one looked for; npos when none is.
template <typename Stop>
std::size_t EntryList::ScanLines(Stop stop) const {
  const char* const names = names_.data();
  for (std::size_t line = 0; line < lines_; ++line) {
    if (names[lineStarts_[line + 1] - 1] != '=') continue;
    if (stop(lineStarts_[line])) return line;
  }
  return npos;
}

void EntryList::BuildIndex(Index& index) const {
  const CodePage& codePage = *codePage_;
  const unsigned char* byteKey = byteKey_.data();
  const char* const text = names_.data();
  const std::size_t lines = lines_;
  const std::string_view whole(text, namesSize_);

  // Count the lines with '=' by the first byte of their key; remember which
  // lines those are.
  std::size_t buckets[257] = {};
  std::vector<std::uint64_t> hasEquals((lines + 63) / 64, 0);
  for (std::size_t line = 0; line < lines; ++line) {
    const char* const lineStart = text + lineStarts_[line];
    const char* p = lineStart;
    while (!kNameStops.stops[static_cast<unsigned char>(*p)]) ++p;  // names end in '=', '\n' or the NUL
    if (*p != '=') continue;
    unsigned first = 0;
    if (p != lineStart) {
      first = byteKey[static_cast<unsigned char>(*lineStart)];
      if (first == 0) first = KeyCursor(codePage, byteKey, whole.substr(lineStarts_[line])).Next();
    }
    ++buckets[first + 1];
    hasEquals[line / 64] |= std::uint64_t{1} << (line % 64);
  }
  for (std::size_t b = 1; b <= 256; ++b) buckets[b] += buckets[b - 1];
  const std::size_t indexed = buckets[256];
  if (indexed == 0) return;

  // Distribute those lines in file order, with the next eight key bytes of
  // each cached beside it.
  platform::LargeArray<std::uint32_t> sorted(indexed);
  platform::LargeArray<std::uint64_t> keys(indexed);
  std::size_t next[256];
  std::copy(buckets, buckets + 256, next);
  for (std::size_t line = 0; line < lines; ++line) {
    if (!(hasEquals[line / 64] >> (line % 64) & 1)) continue;
    const std::string_view name = whole.substr(lineStarts_[line]);
    unsigned first = byteKey[static_cast<unsigned char>(name[0])];
    if (first == 0) first = KeyCursor(codePage, byteKey, name).Next();
    const std::size_t slot = next[first]++;
    sorted[slot] = lineStarts_[line];
    keys[slot] = ChunkAt(codePage, byteKey, name, 1);
  }
  hasEquals = std::vector<std::uint64_t>();

  // Bucket 0 holds the empty names, already in file order.
  IndexSorter sorter(whole, codePage, byteKey);
  for (std::size_t b = 1; b < 256; ++b) {
    const std::size_t count = buckets[b + 1] - buckets[b];
    if (count > 1) sorter.Sort(sorted.data() + buckets[b], keys.data() + buckets[b], count, 1);
  }
  keys = platform::LargeArray<std::uint64_t>();

  std::vector<std::uint32_t> blockMin((indexed + kBlock - 1) / kBlock);
  for (std::size_t block = 0; block < blockMin.size(); ++block) {
    const std::uint32_t* first = sorted.begin() + block * kBlock;
    const std::uint32_t* last = sorted.begin() + std::min(indexed, (block + 1) * kBlock);
    blockMin[block] = *std::min_element(first, last);
  }
  index.sortedByName = std::move(sorted);
  index.blockMin = std::move(blockMin);
}

std::size_t EntryList::Count() const { return lines_; }

std::string_view EntryList::Name(std::size_t index) const {
  const std::size_t start = lineStarts_[index];
  const std::size_t end = lineStarts_[index + 1];
  if (names_.data()[end - 1] != '=') return {};
  return std::string_view(names_.data() + start, end - 1 - start);
}

// From the start of an indexed line's name to the end of the names, for
// KeyCursor.
std::string_view EntryList::KeyText(std::uint32_t start) const {
  return std::string_view(names_.data() + start, namesSize_ - start);
}

// The smallest offset among index.sortedByName[from, to), as a line number.
std::size_t EntryList::FirstLine(const Index& index, std::size_t from, std::size_t to) const {
  const platform::LargeArray<std::uint32_t>& sorted = index.sortedByName;
  std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max();
  while (from < to && (from & (kBlock - 1)) != 0) lowest = std::min(lowest, sorted[from++]);
  while (to - from >= kBlock) {
    lowest = std::min(lowest, index.blockMin[from >> kBlockShift]);
    from += kBlock;
  }
  while (from < to) lowest = std::min(lowest, sorted[from++]);
  const std::uint32_t* starts = lineStarts_.data();
  return static_cast<std::size_t>(std::lower_bound(starts, starts + lines_ + 1, lowest) - starts);
}

// The first line, in file order, that holds '=' and whose name's key is
// `key`; npos when none does.
std::size_t EntryList::FindName(const std::string& key) const {
  const CodePage& codePage = *codePage_;
  const unsigned char* byteKey = byteKey_.data();
  const Index* index = ReadyLookups();
  if (index == nullptr) {
    return ScanLines([&](std::uint32_t at) {
      return CompareToKey(codePage, byteKey, KeyText(at), key) == Order::kEqual;
    });
  }
  // Equal keys are in file order: the first of them is the line.
  const platform::LargeArray<std::uint32_t>& sorted = index->sortedByName;
  const auto found = std::partition_point(sorted.begin(), sorted.end(), [&](std::uint32_t at) {
    return CompareToKey(codePage, byteKey, KeyText(at), key) == Order::kLess;
  });
  if (found == sorted.end() || CompareToKey(codePage, byteKey, KeyText(*found), key) != Order::kEqual) {
    return npos;
  }
  const std::uint32_t* starts = lineStarts_.data();
  return static_cast<std::size_t>(std::lower_bound(starts, starts + lines_ + 1, *found) - starts);
}

namespace {

// The value of the line `skip` lines after the next one `lines` gives, when
// that line holds `name` followed by '='; nullopt otherwise.
std::optional<std::string> ValueAt(LineReader& lines, std::size_t skip, std::string_view name) {
  std::string_view line;
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i <= skip; ++i) {
    if (!lines.Next(line, offset)) return std::nullopt;
  }
  if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 || line[name.size()] != '=') {
    return std::nullopt;
  }
  return std::string(line.substr(name.size() + 1));
}

// Bytes [begin, end) of `file`, fewer where the file ends before.
std::string ReadRange(platform::FileReader& file, std::uint64_t begin, std::uint64_t end) {
  std::string bytes(static_cast<std::size_t>(end - begin), '\0');
  file.Seek(begin);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const std::size_t got = file.Read(bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

// The value of `line`, found through `key`, read back from where the values
// are: the lines from its mark up to the next mark, or the whole file as it is
// now when it changed since the load (unless `placeOnly`).
std::optional<std::string> EntryList::ReadValue(std::size_t line, const std::string& key,
                                                bool placeOnly) const {
  const std::size_t block = line / kMarkEvery;
  const std::uint64_t begin = marks_[block];
  const std::uint64_t loadedEnd = path_.empty() ? text_.size() : stamp_.size;
  const std::uint64_t end = block + 1 < marks_.size() ? marks_[block + 1] : loadedEnd;
  if (path_.empty()) {
    LineReader lines(std::string_view(text_).substr(begin, end - begin));
    return ValueAt(lines, line % kMarkEvery, Name(line)).value_or(std::string());
  }
  std::optional<platform::FileReader> file = platform::FileReader::Open(path_);
  if (!file) throw std::system_error(ENOENT, std::generic_category(), path_);
  const bool unchanged = file->Stamp() == stamp_;
  if (unchanged || placeOnly) {
    const std::string bytes = ReadRange(*file, begin, end);
    LineReader lines(bytes);
    std::optional<std::string> value = ValueAt(lines, line % kMarkEvery, Name(line));
    if (value || placeOnly) return value;
  }
  // The file changed since it was loaded: what it says now decides.
  LineReader lines(*file, 0);
  std::string_view text;
  std::uint64_t offset = 0;
  while (lines.Next(text, offset)) {
    const void* equals = std::memchr(text.data(), '=', text.size());
    if (equals == nullptr) continue;
    if (CompareToKey(*codePage_, byteKey_.data(), text, key) == Order::kEqual) {
      return std::string(static_cast<const char*>(equals) + 1, text.data() + text.size());
    }
  }
  return std::string();
}

std::optional<std::string> EntryList::LookUpValue(std::string_view name, bool placeOnly) const {
  if (!index_) return std::string();
  const std::string key = KeyOf(*codePage_, byteKey_.data(), name);
  const std::size_t line = FindName(key);
  if (line == npos) return std::string();
  return ReadValue(line, key, placeOnly);
}

std::string EntryList::ValueOf(std::string_view name) const {
  return LookUpValue(name, false).value_or(std::string());
}

std::optional<std::string> EntryList::ValueAtItsPlace(std::string_view name) const {
  return LookUpValue(name, true);
}

std::size_t EntryList::FindPrefix(std::string_view prefix) const {
  if (prefix.empty()) return Count() > 0 ? 0 : npos;
  if (!index_) return npos;
  const CodePage& codePage = *codePage_;
  const unsigned char* byteKey = byteKey_.data();
  const std::string key = KeyOf(codePage, byteKey, prefix);
  const auto order = [&](std::uint32_t start) {
    return CompareToKey(codePage, byteKey, KeyText(start), key);
  };
  const Index* ready = ReadyLookups();
  if (ready == nullptr) {
    return ScanLines([&](std::uint32_t start) {
      const Order o = order(start);
      return o == Order::kStartsWith || o == Order::kEqual;
    });
  }
  const Index& index = *ready;
  const platform::LargeArray<std::uint32_t>& sorted = index.sortedByName;
  if (sorted.empty()) return npos;
  const auto first = std::partition_point(sorted.begin(), sorted.end(),
                                          [&](std::uint32_t start) { return order(start) == Order::kLess; });
  const auto last = std::partition_point(first, sorted.end(), [&](std::uint32_t start) {
    const Order o = order(start);
    return o == Order::kStartsWith || o == Order::kEqual;
  });
  if (first == last) return npos;
  return FirstLine(index, static_cast<std::size_t>(first - sorted.begin()),
                   static_cast<std::size_t>(last - sorted.begin()));
}

}  // namespace dartlaunch
