#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace dartlaunch::platform {
namespace {

// The size of a transparent huge page on the machines this runs on; the
// mapping is aligned to it so that every whole 2 MiB of it can be one page.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a buffer stays on the heap: there are few page faults to save,
// and the heap may hand back memory that is already mapped.
constexpr std::size_t kMapThreshold = std::size_t{4} << 20;
constexpr std::size_t kSmallPage = 4096;

}  // namespace

LargeBuffer::LargeBuffer(std::size_t capacity) : size_(capacity), capacity_(capacity) {
  if (capacity >= kMapThreshold) {
    // Map one huge page more than needed, then unmap the parts before the
    // first 2 MiB boundary and after the end.
    // The end is rounded up to a whole huge page when that costs at most an
    // eighth more: the last part is then one huge page rather than hundreds of
    // small ones, each a fault.
    std::size_t length = (capacity + kSmallPage - 1) / kSmallPage * kSmallPage;
    const std::size_t wholeHuge = (capacity + kHugePage - 1) / kHugePage * kHugePage;
    if (wholeHuge - capacity <= capacity / 8) length = wholeHuge;
    const std::size_t oversized = length + kHugePage;
    void* mapped = ::mmap(nullptr, oversized, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped != MAP_FAILED) {
      const auto base = reinterpret_cast<std::uintptr_t>(mapped);
      const std::uintptr_t aligned = (base + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
      if (aligned > base) ::munmap(mapped, aligned - base);
      const std::uintptr_t tail = aligned + length;
      const std::uintptr_t mappedEnd = base + oversized;
      if (mappedEnd > tail) ::munmap(reinterpret_cast<void*>(tail), mappedEnd - tail);
#ifdef MADV_HUGEPAGE
      // Only a hint: without huge pages the mapping works with small ones.
      ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
#endif
      data_ = reinterpret_cast<char*>(aligned);
      mapped_ = length;
      return;
    }
  }
  if (capacity == 0) return;
  data_ = static_cast<char*>(std::malloc(capacity));
  if (data_ == nullptr) throw std::bad_alloc();
}

LargeBuffer::~LargeBuffer() {
  if (mapped_ != 0) {
    ::munmap(data_, mapped_);
  } else {
    std::free(data_);
  }
}

}  // namespace dartlaunch::platform
