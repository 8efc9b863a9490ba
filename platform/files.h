// File access the core needs: existence checks, whole-file and piecewise
// reads, the atomic replacement of a file's content, and the lock that makes
// a load, change and replacement exclusive.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/large_buffer.h"

namespace dartlaunch::platform {

// The error code for a path that names something other than a regular file or
// a directory (a FIFO, a device, a socket): message "Not a regular file".
std::error_code NotARegularFile();

// The line end of the system's own text files: "\r\n" (CR LF) on Windows,
// "\n" (LF) elsewhere. What a text file that has no line end yet gets.
std::string_view TextLineEnd();

// True when a regular file (or a link to one) exists at `path`.
bool FileExists(const std::string& path);

// True when anything exists at `path` (following links): a file, a
// directory, a FIFO, a device. False for a dangling link or a path that
// cannot be looked up.
bool PathExists(const std::string& path);

// The whole content of the regular file at `path`, read through a FileReader
// into one buffer. std::nullopt when nothing exists there. Throws
// std::system_error (with the path in its message) when the file exists but
// cannot be read, EISDIR for a directory and NotARegularFile() for anything
// else that is not a regular file (a FIFO, a device); such a file is never
// read, and opening it never blocks. On Windows other programs may read the
// file meanwhile but not write it; one that holds it open for writing makes
// the read fail.
std::optional<std::string> ReadWholeFile(const std::string& path);

// As ReadWholeFile, into a LargeBuffer (huge pages where the system has them)
// for files of many megabytes. size() is the content's length; the byte after
// the content, data()[size()], is a NUL.
std::optional<LargeBuffer> ReadWholeFileToBuffer(const std::string& path);

// What tells one state of a file from another: the file's identity (device
// and inode; on Windows the volume and the file index), its size and its last
// modification time. Two readings of an unchanged file have equal stamps; an
// edit that keeps the size within one tick of the file system's clock can go
// unseen, so a reader that relies on a stamp checks what it reads as well.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's own unit
  bool operator==(const FileStamp& other) const {
    return device == other.device && file == other.file && size == other.size &&
           modified == other.modified;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// A regular file open for reading, piece by piece from any position, for
// files too large to hold whole. Its stamp is taken when it is opened.
// On Windows others may read the file meanwhile, or replace it, but not write it.
class FileReader {
 public:
  // Opens the regular file at `path`. std::nullopt when nothing exists there.
  // Throws std::system_error naming the path as ReadWholeFile does: EISDIR for
  // a directory, NotARegularFile() for a FIFO or a device (opening one never
  // blocks), the system's reason when it cannot be opened.
  static std::optional<FileReader> Open(const std::string& path);
  ~FileReader();
  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  const std::string& Path() const { return path_; }
  const FileStamp& Stamp() const { return stamp_; }
  // Reads from `offset` (from the file's start) on. Throws std::system_error
  // naming the path.
  void Seek(std::uint64_t offset);
  // Reads the next bytes into data[0, size) and returns how many: fewer than
  // asked for whenever the system gives fewer (Linux gives at most 0x7ffff000
  // at once), 0 only at the end of the file (or for size 0). An interrupted
  // read is retried. Throws std::system_error naming the path.
  std::size_t Read(char* data, std::size_t size);

 private:
  FileReader(std::string path, std::intptr_t handle, FileStamp stamp)
      : path_(std::move(path)), handle_(handle), stamp_(stamp) {}

  std::string path_;
  std::intptr_t handle_ = -1;
  FileStamp stamp_;
};

// Replaces the content of the file at `path` by `content` so that any crash
// leaves either the old or the new content, and no failure leaves a torn file.
// - Through a symbolic link the link's target is replaced. A missing file is
//   created (mode 0666 less the umask).
// - An existing file is refused (EACCES or the system's reason, nothing
//   written) when it has no write permission bit at all (read-only, even for
//   root) or when its permission bits do not let this process write it.
// - Normally a temporary file "." + name + ".tmp-" + six letters or digits is
//   written in the same directory, flushed to disk, given the original's
//   owner, group and permission bits, and renamed over the original.
// - The file is rewritten in place instead when no temporary file can be made
//   in the directory, when the temporary file cannot be given the original's
//   owner, group or permission bits (a member of the file's group saving it),
//   or when the file has more than one hard link (so that every name sees the
//   new content). In place (which needs the file to be readable too, to keep
//   the old content), the room for the new content is reserved before
//   anything is written (a full disk then fails with ENOSPC and leaves the
//   file as it was), and when a write fails part-way the old content is put
//   back.
// - Temporary files of this file's pattern that a writer killed before its
//   rename left behind are removed once they are over a minute old and belong
//   to this user.
// Throws std::system_error (naming `path`) with the system's reason when the
// content could not be stored; the original then keeps its old content (in
// place, unless even putting the old content back failed).
// On Windows, where a file has attributes and an access list instead of
// permission bits:
// - A file with the read-only attribute is refused (permission_denied), as is
//   one another program holds open without sharing it for writing; a folder
//   is refused with is_a_directory.
// - The temporary file (same name pattern, FlushFileBuffers) replaces the
//   original with ReplaceFileW, which keeps its owner, access list and
//   attributes (hidden, system and archive are also set on the temporary file
//   first); where that fails, MoveFileExW with MOVEFILE_REPLACE_EXISTING |
//   MOVEFILE_WRITE_THROUGH. A missing file is created with the folder's
//   inherited access list.
// - In place (no temporary file can be made in the folder, or the file has
//   more than one hard link) the room is reserved with SetEndOfFile, the
//   content written, the file cut with SetEndOfFile and flushed with
//   FlushFileBuffers; a failed write puts the old content back, as above.
// - Stale temporary files are removed whoever made them, as far as the
//   folder's access list lets this user delete them.
void ReplaceFileContent(const std::string& path, std::string_view content);

// The right to load a file, change the content and store it with
// ReplaceFileContent without another holder doing the same in between:
// exclusive across processes and threads, for as long as the object lives.
// An advisory lock: it holds back only those who take it too, never a reader.
// It is taken on the file that `path` finally names (through symbolic links).
// When that file is replaced (renamed over) while a waiter waits, the waiter
// takes the lock on the file the path names now, so that a lock is always on
// the current file. A missing file is created empty (mode 0666 less the umask)
// to carry the lock, and removed again at release if it is still that empty
// file, so that a save that fails leaves no file behind.
// On Windows, where a lock on the file itself would stop ReplaceFileW, the lock
// is a mutex of the login session named after the file's full name (links
// resolved, letter case folded), so nothing is created and the file is never
// held open; it holds back the programs of this login session only, and it
// must be released by the thread that took it. A holder that ends without
// releasing it gives it up.
class ReplaceLock {
 public:
  // Waits at most `wait` for another holder to release the file. Throws
  // std::system_error naming `path`: std::errc::timed_out when the wait ran
  // out, the system's reason when the file can be neither opened nor created
  // (on Windows: when the mutex cannot be made).
  ReplaceLock(const std::string& path, std::chrono::milliseconds wait);
  ~ReplaceLock();  // releases the lock
  ReplaceLock(const ReplaceLock&) = delete;
  ReplaceLock& operator=(const ReplaceLock&) = delete;

 private:
  std::string target_;
  std::intptr_t handle_ = -1;
  bool created_ = false;
};

}  // namespace dartlaunch::platform
