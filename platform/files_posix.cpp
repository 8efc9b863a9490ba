#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/file_system_calls_posix.h"
#include "platform/paths.h"

namespace dartlaunch::platform {

FileSystemCalls SystemFileSystemCalls() {
  FileSystemCalls calls;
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

// The fallback when no temporary file can be made beside the file: overwrite
// it in place. Returns false when the file cannot be opened for writing.
bool RewriteInPlace(const std::string& target, std::string_view content) {
  FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return false;
  int error = WriteAll(fd.get(), content);
  if (error == 0 && ::ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0) error = errno;
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  const int closeError = fd.Close();
  if (error == 0) error = closeError;
  if (error != 0) ThrowErrno(error, target);
  return true;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<LargeBuffer> ReadWholeFileToBuffer(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    ThrowErrno(errno, path);
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) ThrowErrno(errno, path);
  const bool regular = S_ISREG(info.st_mode);
  // One byte more than the size, so that a single read tells that the end was
  // reached, and one for the NUL after the content.
  LargeBuffer content(static_cast<std::size_t>(regular ? info.st_size : 0) + 2);
  std::size_t filled = 0;
  for (;;) {
    const ssize_t got = ::read(fd.get(), content.data() + filled, content.size() - 1 - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, path);
    }
    filled += static_cast<std::size_t>(got);
    if (got == 0 || (regular && filled < content.size() - 1)) break;
    // The file grew since fstat, or its size is not known in advance.
    if (filled == content.size() - 1) {
      LargeBuffer larger(content.size() * 2);
      std::memcpy(larger.data(), content.data(), filled);
      content = std::move(larger);
    }
  }
  content.data()[filled] = '\0';
  content.SetSize(filled);
  return content;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::optional<LargeBuffer> content = ReadWholeFileToBuffer(path);
  if (!content) return std::nullopt;
  return std::string(content->data(), content->size());
}

void ReplaceFileContent(const std::string& path, std::string_view content) {
  const std::string target = FollowLinks(path);
  const std::string directory = DirectoryOf(target);

  struct stat original {};
  const bool existed = ::stat(target.c_str(), &original) == 0;
  const mode_t mode = existed ? (original.st_mode & 07777) : NewFileMode();

  const std::string name = target.substr(directory.size());
  std::string pattern = directory + "." + name + ".tmp-XXXXXX";
  FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    const int tempError = errno;
    if (existed && RewriteInPlace(target, content)) return;
    ThrowErrno(tempError, path);
  }
  const std::string& temporary = pattern;

  int error = WriteAll(fd.get(), content);
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && existed) {
    struct stat made {};
    // Keep the owner when allowed to (root editing another user's file); not
    // being allowed to is no reason to fail.
    if (::fstat(fd.get(), &made) == 0 &&
        (made.st_uid != original.st_uid || made.st_gid != original.st_gid)) {
      [[maybe_unused]] const int ignored =
          CurrentFileSystemCalls().changeOwner(fd.get(), original.st_uid, original.st_gid);
    }
  }
  if (error == 0 && ::fchmod(fd.get(), mode) != 0) error = errno;
  const int closeError = fd.Close();
  if (error == 0) error = closeError;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    ThrowErrno(error, path);
  }
  SyncDirectory(directory);
}

}  // namespace dartlaunch::platform
