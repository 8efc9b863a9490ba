#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_system_calls_posix.h"
#include "platform/paths.h"

namespace dartlaunch::platform {

std::string_view TextLineEnd() { return "\n"; }

FileSystemCalls SystemFileSystemCalls() {
  FileSystemCalls calls;
  calls.read = [](int fd, void* data, size_t size) { return ::read(fd, data, size); };
  calls.allocate = [](int fd, off_t offset, off_t length) {
    return ::posix_fallocate(fd, offset, length);
  };
  calls.writeAt = [](int fd, const void* data, size_t size, off_t offset) {
    return ::pwrite(fd, data, size, offset);
  };
  calls.changeOwner = [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); };
  return calls;
}

namespace {

FileSystemCalls& CallsInUse() {
  static FileSystemCalls calls = SystemFileSystemCalls();
  return calls;
}

}  // namespace

const FileSystemCalls& CurrentFileSystemCalls() { return CallsInUse(); }

ScopedFileSystemCalls::ScopedFileSystemCalls(FileSystemCalls calls)
    : previous_(std::move(CallsInUse())) {
  CallsInUse() = std::move(calls);
}

ScopedFileSystemCalls::~ScopedFileSystemCalls() { CallsInUse() = std::move(previous_); }

namespace {

[[noreturn]] void ThrowErrno(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), path);
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports the error close() gives (a delayed write error).
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes all of `content` at the start of the file; 0 or the error number.
int WriteAll(int fd, std::string_view content) {
  const FileSystemCalls& calls = CurrentFileSystemCalls();
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t written =
        calls.writeAt(fd, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // no progress and no reason: do not spin
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// The file a path finally names, following symbolic links one by one, so that
// a link whose target does not exist yet still names where to create it.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (length < 0) ThrowErrno(errno, path);
    if (static_cast<std::size_t>(length) >= buffer.size()) {
      // The link changed under us; look at it again.
      continue;
    }
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    current = IsAbsolutePath(target) ? target : DirectoryOf(current) + target;
  }
  ThrowErrno(ELOOP, path);
}

// The permission bits a newly created file gets: 0666 less the umask. Read from
// /proc so that the process's umask is never changed, not even for a moment.
mode_t NewFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Flushes a directory's entries (the rename) to disk; a failure here cannot
// undo the replacement, so it is not reported.
void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The whole content of an open regular file, read from its start.
int ReadAll(int fd, std::string& content) {
  content.clear();
  char chunk[65536];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, chunk, sizeof chunk, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    content.append(chunk, static_cast<std::size_t>(got));
    offset += got;
  }
}

// Overwrites the file itself, for when it cannot be replaced by a new file.
// It is never left torn: the room the new content needs beyond the old size
// is reserved first (when that fails, the file is left exactly as it was), the
// old content is kept in memory and written back when writing the new one
// fails part-way, and the file is cut to the new length only once the new
// content is written. Throws std::system_error naming `path`.
void RewriteInPlace(const std::string& target, const std::string& path,
                    std::string_view content) {
  const FileSystemCalls& calls = CurrentFileSystemCalls();
  FileDescriptor fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) ThrowErrno(errno, path);
  std::string old;
  if (const int error = ReadAll(fd.get(), old); error != 0) ThrowErrno(error, path);
  const auto oldSize = static_cast<off_t>(old.size());
  const auto newSize = static_cast<off_t>(content.size());
  if (newSize > oldSize) {
    if (const int error = calls.allocate(fd.get(), oldSize, newSize - oldSize); error != 0) {
      // Undo any growth a partial reservation made; the old bytes were not touched.
      [[maybe_unused]] const int ignored = ::ftruncate(fd.get(), oldSize);
      ThrowErrno(error, path);
    }
  }
  int error = WriteAll(fd.get(), content);
  if (error == 0 && ::ftruncate(fd.get(), newSize) != 0) error = errno;
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error != 0) {
    // The old content fits in the room it had; put it back as well as we can.
    if (WriteAll(fd.get(), old) == 0 && ::ftruncate(fd.get(), oldSize) == 0) ::fsync(fd.get());
    ThrowErrno(error, path);
  }
  if (const int closeError = fd.Close(); closeError != 0) ThrowErrno(closeError, path);
}

// Why the existing file at `target` may not be written; 0 when it may. A file
// without any write permission bit is read-only for everybody, root included,
// as a read-only file is on other systems; otherwise the permission bits
// decide as they would for opening it to write.
int WriteRefusal(const std::string& target, const struct stat& info) {
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

constexpr int kStaleAfterSeconds = 60;

// Removes the temporary files of `name` that writers killed before their
// rename left in `directory`: regular files named "." + name + ".tmp-" and six
// letters or digits, owned by this user and last changed over a minute ago, so
// that a save under way elsewhere is never disturbed. Not being able to look
// or to remove is no reason to fail the save.
void RemoveStaleTemporaries(const std::string& directory, const std::string& name) {
  DIR* const listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return;
  const std::string prefix = "." + name + ".tmp-";
  const time_t staleBefore = ::time(nullptr) - kStaleAfterSeconds;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entryName = entry->d_name;
    if (entryName.size() != prefix.size() + 6 || entryName.compare(0, prefix.size(), prefix) != 0) {
      continue;
    }
    const std::string_view suffix = entryName.substr(prefix.size());
    const bool ownPattern = std::all_of(suffix.begin(), suffix.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    struct stat info {};
    if (!ownPattern ||
        ::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_mtime >= staleBefore) {
      continue;
    }
    ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::optional<FileReader> FileReader::Open(const std::string& path) {
  // Without blocking: opening a FIFO would otherwise wait for a writer.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowErrno(errno, path);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) ThrowErrno(errno, path);
  if (S_ISDIR(info.st_mode)) ThrowErrno(EISDIR, path);
  if (!S_ISREG(info.st_mode)) throw std::system_error(NotARegularFile(), path);
  FileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.file = static_cast<std::uint64_t>(info.st_ino);
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return FileReader(path, fd.Release(), stamp);
}

FileReader::~FileReader() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

FileReader::FileReader(FileReader&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)), stamp_(other.stamp_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
    stamp_ = other.stamp_;
  }
  return *this;
}

void FileReader::Seek(std::uint64_t offset) {
  if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) ThrowErrno(errno, path_);
}

std::size_t FileReader::Read(char* data, std::size_t size) {
  const FileSystemCalls& calls = CurrentFileSystemCalls();
  for (;;) {
    const ssize_t got = calls.read(static_cast<int>(handle_), data, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowErrno(errno, path_);
  }
}

void ReplaceFileContent(const std::string& path, std::string_view content) {
  const std::string target = FollowLinks(path);
  const std::string directory = DirectoryOf(target);
  const std::string name = target.substr(directory.size());

  struct stat original {};
  const bool existed = ::stat(target.c_str(), &original) == 0;
  if (existed) {
    if (const int refusal = WriteRefusal(target, original); refusal != 0) ThrowErrno(refusal, path);
  }
  const mode_t mode = existed ? (original.st_mode & 07777) : NewFileMode();

  RemoveStaleTemporaries(directory, name);
  // A new file would leave the other names of the file with the old content.
  if (existed && original.st_nlink > 1) return RewriteInPlace(target, path, content);

  std::string pattern = directory + "." + name + ".tmp-XXXXXX";
  FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    if (existed) return RewriteInPlace(target, path, content);
    ThrowErrno(errno, path);
  }
  const std::string& temporary = pattern;

  // The new file must get the original's owner, group and permission bits;
  // where it cannot (a member of the file's group saving it), the file is
  // rewritten in place instead.
  bool keepsAttributes = true;
  if (existed) {
    struct stat made {};
    if (::fstat(fd.get(), &made) != 0) {
      keepsAttributes = false;
    } else if (made.st_uid != original.st_uid || made.st_gid != original.st_gid) {
      keepsAttributes =
          CurrentFileSystemCalls().changeOwner(fd.get(), original.st_uid, original.st_gid) == 0;
    }
  }
  if (keepsAttributes && ::fchmod(fd.get(), mode) != 0) {
    if (!existed) {
      const int error = errno;
      ::unlink(temporary.c_str());
      ThrowErrno(error, path);
    }
    keepsAttributes = false;
  }
  if (!keepsAttributes) {
    fd.Close();
    ::unlink(temporary.c_str());
    return RewriteInPlace(target, path, content);
  }

  int error = WriteAll(fd.get(), content);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  const int closeError = fd.Close();
  if (error == 0) error = closeError;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    ThrowErrno(error, path);
  }
  SyncDirectory(directory);
}

ReplaceLock::ReplaceLock(const std::string& path, std::chrono::milliseconds wait)
    : target_(FollowLinks(path)) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  // The lock is polled rather than waited for, so that the wait is bounded;
  // the pause stays short because a holder that saves again and again leaves
  // only short gaps between its saves.
  std::chrono::microseconds pause(100);
  constexpr std::chrono::microseconds kLongestPause(2000);
  for (;;) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    bool created = false;
    int opened = ::open(target_.c_str(), kFlags);
    if (opened < 0 && errno == ENOENT) {
      opened = ::open(target_.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
      if (opened < 0 && errno == EEXIST) continue;  // made by another program just now
      created = opened >= 0;
    }
    if (opened < 0) ThrowErrno(errno, path);
    FileDescriptor fd(opened);
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) ThrowErrno(errno, path);
      const Clock::time_point now = Clock::now();
      // A file made here and then locked by another program is that
      // program's now; it replaces it or, failing, removes nothing.
      if (now >= deadline) throw std::system_error(std::make_error_code(std::errc::timed_out), path);
      std::this_thread::sleep_for(
          std::min<Clock::duration>(pause, deadline - now));
      pause = std::min(pause * 2, kLongestPause);
    }
    // Locked; but if the file was replaced meanwhile, the lock is on a file
    // that no longer counts: try again on the one the path names now.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd.get(), &held) != 0) ThrowErrno(errno, path);
    if (::stat(target_.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
      handle_ = fd.Release();
      created_ = created;
      return;
    }
  }
}

ReplaceLock::~ReplaceLock() {
  const int fd = static_cast<int>(handle_);
  if (created_) {
    // Nothing was stored: remove the empty file made for the lock, unless it
    // was replaced or written meanwhile.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && ::stat(target_.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino && named.st_size == 0) {
      ::unlink(target_.c_str());
    }
  }
  ::close(fd);  // releases the lock
}

}  // namespace dartlaunch::platform
