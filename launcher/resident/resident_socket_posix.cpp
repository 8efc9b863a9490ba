#include "launcher/resident/resident_socket_posix.h"

#include <fcntl.h>
#include <poll.h>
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

// True when a process accepts connections at `path`.
bool Answers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_un address = AddressOf(path);
  const bool answered =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answered;
}

void Send(int fd, char byte) {
  while (::send(fd, &byte, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

}  // namespace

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
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), path);
  // Until the socket is bound the file at `path` is not ours: a failure
  // closes the descriptor and leaves the file alone.
  const auto fail = [fd, &path](int error) {
    ::close(fd);
    return std::system_error(error, std::generic_category(), path);
  };
  for (int attempt = 0;; ++attempt) {
    // Only the owner may connect, whatever the folder allows.
    const mode_t previous = ::umask(0077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::umask(previous);
    if (bound == 0) break;
    if (error != EADDRINUSE || attempt > 0) throw fail(error);
    if (Answers(path)) {
      ::close(fd);
      throw AlreadyServedError(path);
    }
    // Left behind by a launcher that ended: replace it.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISSOCK(info.st_mode)) throw fail(EADDRINUSE);
    ::unlink(path.c_str());
  }
  ResidentSocket socket(fd, path);
  if (::listen(fd, 16) != 0) throw std::system_error(errno, std::generic_category(), path);
  return socket;
}

ResidentSocket::~ResidentSocket() {
  if (fd_ < 0) return;
  ::close(fd_);
  // The file is ours only while it still is the socket we bound.
  ::unlink(path_.c_str());
}

ResidentSocket::ResidentSocket(ResidentSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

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
  std::string bytes;
  char buffer[65536];
  for (;;) {
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, readTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return refuse();  // nothing sent in time
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse();
    if (n == 0) break;  // the client has sent all
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxRequestSize) return refuse();
  }
  std::optional<ResidentRequest> request = DecodeRequest(bytes);
  if (!request) return refuse();
  return ResidentConnection(fd, std::move(*request));
}

}  // namespace dartlaunch
