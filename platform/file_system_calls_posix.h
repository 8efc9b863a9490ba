// The file system calls through which platform/files_posix.cpp reads and
// stores a file's content, gathered in one place so that tests can make one of
// them behave the way a full disk, a refused change of owner or a read that
// returns fewer bytes than asked for (as Linux does for any read of more than
// 0x7ffff000 bytes) does, on any machine and without mounting anything.
//
// Programs never change them. Replacing them is not thread-safe: tests do it
// while no other thread of theirs stores files.
#pragma once

#include <sys/types.h>

#include <functional>

namespace dartlaunch::platform {

struct FileSystemCalls {
  // As read(2): the number of bytes read (fewer than `size` whenever the
  // system likes, 0 at the end of the file), or -1 with errno set.
  std::function<ssize_t(int fd, void* data, size_t size)> read;
  // As posix_fallocate(3): reserves [offset, offset + length) of the file,
  // growing it when needed; 0 or an error number.
  std::function<int(int fd, off_t offset, off_t length)> allocate;
  // As pwrite(2): the number of bytes written, or -1 with errno set.
  std::function<ssize_t(int fd, const void* data, size_t size, off_t offset)> writeAt;
  // As fchown(2): 0, or -1 with errno set.
  std::function<int(int fd, uid_t owner, gid_t group)> changeOwner;
};

// The system's own calls.
FileSystemCalls SystemFileSystemCalls();

// The calls in use: the system's unless a ScopedFileSystemCalls is alive.
const FileSystemCalls& CurrentFileSystemCalls();

// Puts `calls` in use for its lifetime, then restores the previous ones.
class ScopedFileSystemCalls {
 public:
  explicit ScopedFileSystemCalls(FileSystemCalls calls);
  ~ScopedFileSystemCalls();
  ScopedFileSystemCalls(const ScopedFileSystemCalls&) = delete;
  ScopedFileSystemCalls& operator=(const ScopedFileSystemCalls&) = delete;

 private:
  FileSystemCalls previous_;
};

}  // namespace dartlaunch::platform
