#include "launcher/resident/resident_socket_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace dartlaunch {
namespace {

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    throw std::system_error(ENAMETOOLONG, std::generic_category(), path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

void Send(int fd, char byte) {
  while (::send(fd, &byte, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::optional<ResidentAnswer> AskResident(const std::string& path, const ResidentRequest& request,
                                          int connectWaitMs, int answerWaitMs) {
  const sockaddr_un address = AddressOf(path);
  int fd = -1;
  for (int waited = 0;; waited += 20) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
    ::close(fd);
    if (waited >= connectWaitMs) return std::nullopt;
    ::usleep(20 * 1000);
  }
  ucred peer{};
  socklen_t length = sizeof peer;
  std::optional<ResidentAnswer> answer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid()) {
    const std::string bytes = EncodeRequest(request);
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    pollfd watch{fd, POLLIN, 0};
    char byte = 0;
    if (sent == bytes.size() && ::poll(&watch, 1, answerWaitMs) == 1 && ::recv(fd, &byte, 1, 0) == 1) {
      answer = static_cast<ResidentAnswer>(byte);
    }
  }
  ::close(fd);
  return answer;
}

AlreadyServedError::AlreadyServedError(const std::string& path)
    : std::runtime_error("a resident launcher already answers at " + path) {}

ResidentConnection::ResidentConnection(int fd, ResidentRequest request)
    : fd_(fd), request_(std::move(request)) {}

ResidentConnection::~ResidentConnection() {
  if (fd_ >= 0) ::close(fd_);
}

ResidentConnection::ResidentConnection(ResidentConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), request_(std::move(other.request_)) {}

void ResidentConnection::Answer(ResidentAnswer answer) {
  if (fd_ < 0) return;
  Send(fd_, static_cast<char>(answer));
  ::close(fd_);
  fd_ = -1;
}

ResidentSocket ResidentSocket::Listen(const std::string& path) {
  const sockaddr_un address = AddressOf(path);
  // The lock file decides which launcher serves the socket, from before it
  // binds until it ends (the system lets go of the lock when a launcher is
  // killed): a socket file found while holding it is a leftover, and another
  // launcher starting at the same moment never takes the file from under
  // this one.
  const std::string lockPath = path + ".lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) throw std::system_error(errno, std::generic_category(), lockPath);
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(lock);
    if (error == EWOULDBLOCK) throw AlreadyServedError(path);
    throw std::system_error(error, std::generic_category(), lockPath);
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // Until the socket is bound the file at `path` is not ours: a failure
  // closes the descriptors and leaves a file of another kind alone.
  const auto fail = [fd, lock, &path](int error) {
    if (fd >= 0) ::close(fd);
    ::close(lock);
    return std::system_error(error, std::generic_category(), path);
  };
  if (fd < 0) throw fail(errno);
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) throw fail(EADDRINUSE);
    ::unlink(path.c_str());  // left behind by a launcher that ended
  }
  // Only the owner may connect, whatever the folder allows.
  const mode_t previous = ::umask(0077);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bindError = errno;
  ::umask(previous);
  if (bound != 0) throw fail(bindError);
  ResidentSocket socket(fd, path, lock);
  if (::listen(fd, 16) != 0) throw std::system_error(errno, std::generic_category(), path);
  return socket;
}

ResidentSocket::~ResidentSocket() {
  if (fd_ < 0) return;
  ::close(fd_);
  // The file is ours while we hold the lock.
  ::unlink(path_.c_str());
  ::close(lock_);
}

ResidentSocket::ResidentSocket(ResidentSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      lock_(std::exchange(other.lock_, -1)) {}

std::optional<ResidentConnection> ResidentSocket::Accept(uid_t allowedUser, int readTimeoutMs) {
  const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const auto refuse = [fd] {
    Send(fd, static_cast<char>(ResidentAnswer::Refused));
    ::close(fd);
    return std::nullopt;
  };
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != allowedUser) {
    return refuse();
  }
  RequestReader reader;
  char buffer[65536];
  while (reader.Current() == RequestReader::State::Incomplete) {
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, readTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return refuse();  // nothing sent in time
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return refuse();  // an error, or the client ended before the end record
    reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }
  if (reader.Current() != RequestReader::State::Complete) return refuse();
  std::optional<ResidentRequest> request = reader.Request();
  return ResidentConnection(fd, std::move(*request));
}

}  // namespace dartlaunch
