// What tells the resident launcher that a file changed since it was read:
// device, inode, size and modification time to the nanosecond.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dartlaunch {

struct FileSignature {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool operator==(const FileSignature& other) const;
  bool operator!=(const FileSignature& other) const { return !(*this == other); }
};

// The signature of the file at `path` (links followed); nullopt when there is
// nothing there.
std::optional<FileSignature> SignatureOf(const std::string& path);

}  // namespace dartlaunch
