// Large buffers on Windows: big ones are committed with VirtualAlloc, in
// large pages when the account holds the privilege to lock memory
// (SeLockMemoryPrivilege, which an administrator must grant), in ordinary
// pages otherwise.
#include <windows.h>

#include <cstdlib>

#include "platform/large_buffer.h"

namespace dartlaunch::platform {
namespace {

// Below this a buffer stays on the heap: there are few page faults to save,
// and the heap may hand back memory that is already committed.
constexpr std::size_t kMapThreshold = std::size_t{4} << 20;

// Enables the privilege to use large pages in this process's token, once;
// true when the account holds it.
bool LargePagesGranted() {
  static const bool granted = [] {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = LookupPrivilegeValueW(nullptr, L"SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                   GetLastError() == ERROR_SUCCESS;  // not ERROR_NOT_ALL_ASSIGNED
    CloseHandle(token);
    return enabled;
  }();
  return granted;
}

}  // namespace

LargeBuffer::LargeBuffer(std::size_t capacity) : size_(capacity), capacity_(capacity) {
  if (capacity >= kMapThreshold) {
    const std::size_t largePage = GetLargePageMinimum();
    void* memory = nullptr;
    if (largePage != 0 && LargePagesGranted()) {
      const std::size_t length = (capacity + largePage - 1) / largePage * largePage;
      memory = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE);
      if (memory != nullptr) mapped_ = length;
    }
    if (memory == nullptr) {  // no privilege, or no contiguous physical memory left
      memory = VirtualAlloc(nullptr, capacity, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
      if (memory != nullptr) mapped_ = capacity;
    }
    if (memory != nullptr) {
      data_ = static_cast<char*>(memory);
      return;
    }
  }
  if (capacity == 0) return;
  data_ = static_cast<char*>(std::malloc(capacity));
  if (data_ == nullptr) throw std::bad_alloc();
}

LargeBuffer::~LargeBuffer() {
  if (mapped_ != 0) {
    VirtualFree(data_, 0, MEM_RELEASE);
  } else {
    std::free(data_);
  }
}

}  // namespace dartlaunch::platform
