// Memory for buffers of many megabytes that are filled once and then read a
// lot: a file's whole content, tables with an entry per line of it.
//
// Where the system offers them, such a buffer is placed in huge pages
// (transparent huge pages on Linux; on Windows large pages, when the account
// may lock memory in RAM): a freshly mapped small page costs a fault and a
// zeroing each, which for tens of megabytes takes longer than reading the file. Small buffers, and systems
// without huge pages, get ordinary heap memory. Either way the bytes are
// uninitialised as far as the caller is concerned.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace dartlaunch::platform {

class LargeBuffer {
 public:
  // No memory.
  LargeBuffer() noexcept = default;
  // Room for `capacity` bytes; size() is `capacity`. Throws std::bad_alloc
  // when the memory cannot be had.
  explicit LargeBuffer(std::size_t capacity);
  ~LargeBuffer();
  LargeBuffer(LargeBuffer&& other) noexcept { Swap(other); }
  LargeBuffer& operator=(LargeBuffer&& other) noexcept {
    LargeBuffer released(std::move(other));
    Swap(released);
    return *this;
  }
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  char* data() noexcept { return data_; }
  const char* data() const noexcept { return data_; }
  // The bytes in use: the capacity unless SetSize made it less.
  std::size_t size() const noexcept { return size_; }
  std::size_t capacity() const noexcept { return capacity_; }
  // Sets size() to `size` (<= capacity()); keeps the memory and its bytes.
  void SetSize(std::size_t size) noexcept { size_ = size <= capacity_ ? size : capacity_; }

 private:
  void Swap(LargeBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(mapped_, other.mapped_);
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped at data_; 0 for heap memory
};

// A fixed number of trivially copyable elements in a LargeBuffer, left
// uninitialised.
template <class T>
class LargeArray {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t),
                "LargeArray holds plain values");

 public:
  LargeArray() noexcept = default;
  // `count` elements; throws std::bad_alloc.
  explicit LargeArray(std::size_t count) : buffer_(count * sizeof(T)), count_(count) {}

  T* data() noexcept { return reinterpret_cast<T*>(buffer_.data()); }
  const T* data() const noexcept { return reinterpret_cast<const T*>(buffer_.data()); }
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  T& operator[](std::size_t i) noexcept { return data()[i]; }
  const T& operator[](std::size_t i) const noexcept { return data()[i]; }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + count_; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + count_; }
  const T& back() const noexcept { return data()[count_ - 1]; }

 private:
  LargeBuffer buffer_;
  std::size_t count_ = 0;
};

}  // namespace dartlaunch::platform
