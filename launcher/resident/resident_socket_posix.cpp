#include "launcher/resident/resident_socket_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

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
    pollfd watch{fd, POLLIN, 0};
    char byte = 0;
    if (sent == bytes.size() && ::poll(&watch, 1, answerWaitMs) == 1 && ::recv(fd, &byte, 1, 0) == 1) {
      answer = static_cast<ResidentAnswer>(byte);
      if (*answer == ResidentAnswer::Accepted) Send(fd, kConfirmByte);
    }
  }
  ::close(fd);
  return answer;
}

AlreadyServedError::AlreadyServedError(const std::string& path)
    : std::runtime_error("a resident launcher already answers at " + path) {}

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
  // Bound under a name of its own and listening before it takes the real
  // name, so that a client never finds a socket that refuses it (when the
  // name is too long for that, it is bound in place).
  const std::string early = path + ".new";
  const bool renamed = early.size() < sizeof address.sun_path;
  const sockaddr_un bindAddress = renamed ? AddressOf(early) : address;
  if (renamed) ::unlink(early.c_str());  // ours while we hold the lock
  // Only the owner may connect, whatever the folder allows.
  const mode_t previous = ::umask(0077);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&bindAddress), sizeof bindAddress);
  const int bindError = errno;
  ::umask(previous);
  if (bound != 0) throw fail(bindError);
  if (::listen(fd, SOMAXCONN) != 0 || (renamed && ::rename(early.c_str(), path.c_str()) != 0)) {
    const int error = errno;
    if (renamed) ::unlink(early.c_str());
    throw fail(error);
  }
  return ResidentSocket(fd, path, lock);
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

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
  int fd;
  Clock::time_point deadline;
  RequestReader reader;
  bool confirming = false;  // Accepted sent, waiting for kConfirmByte
};

void Refuse(Connection& connection) { Send(connection.fd, static_cast<char>(ResidentAnswer::Refused)); }

}  // namespace

ResidentServer::ResidentServer(ResidentSocket socket, uid_t allowedUser, Handler handler)
    : ResidentServer(std::move(socket), allowedUser, std::move(handler), Limits{}) {}

ResidentServer::ResidentServer(ResidentSocket socket, uid_t allowedUser, Handler handler, Limits limits)
    : path_(socket.Path()), socket_(std::move(socket)), allowedUser_(allowedUser), handler_(std::move(handler)), limits_(limits) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  thread_ = std::thread([this] { Run(); });
}

ResidentServer::~ResidentServer() {
  while (::write(wake_[1], "x", 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void ResidentServer::Run() {
  std::vector<Connection> open;  // in the order they came
  std::vector<pollfd> watches;
  char buffer[65536];
  bool quitting = false;

  // Reads what `connection` has sent so far; false when it is done with.
  const auto progress = [&](Connection& connection) {
    for (;;) {
      const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      if (n <= 0) {
        // The client went away: with its request cut off, or after giving up.
        if (!connection.confirming) Refuse(connection);
        return false;
      }
      if (connection.confirming) {
        if (n == 1 && buffer[0] == kConfirmByte) handler_(connection.reader.Request());
        return false;
      }
      switch (connection.reader.Feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
        case RequestReader::State::Incomplete: break;
        case RequestReader::State::Invalid: Refuse(connection); return false;
        case RequestReader::State::Complete:
          if (connection.reader.Request().quit) {
            Send(connection.fd, static_cast<char>(ResidentAnswer::Quitting));
            handler_(connection.reader.Request());
            quitting = true;
            return false;
          }
          Send(connection.fd, static_cast<char>(ResidentAnswer::Accepted));
          connection.confirming = true;
          break;
      }
    }
  };
  const auto close = [](Connection& connection) {
    ::close(connection.fd);
    connection.fd = -1;
  };
  const auto sweep = [&open] {
    open.erase(std::remove_if(open.begin(), open.end(), [](const Connection& c) { return c.fd < 0; }),
               open.end());
  };

  for (;;) {
    const Clock::time_point now = Clock::now();
    int timeoutMs = -1;
    for (Connection& connection : open) {
      if (connection.deadline <= now) {
        if (!connection.confirming) Refuse(connection);
        close(connection);
        continue;
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(connection.deadline - now).count();
      if (timeoutMs < 0 || left < timeoutMs) timeoutMs = static_cast<int>(left);
    }
    sweep();

    watches.assign({{wake_[0], POLLIN, 0}, {socket_.Descriptor(), POLLIN, 0}});
    for (const Connection& connection : open) watches.push_back({connection.fd, POLLIN, 0});
    if (::poll(watches.data(), watches.size(), timeoutMs) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watches[0].revents != 0) break;

    for (std::size_t i = 0; i < open.size(); ++i) {
      if (watches[i + 2].revents != 0 && !progress(open[i])) close(open[i]);
    }
    sweep();
    if (quitting) break;

    if (watches[1].revents == 0) continue;
    for (;;) {
      const int fd = ::accept4(socket_.Descriptor(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        break;  // none waiting (or out of descriptors: the next round tries again)
      }
      Connection connection{fd, Clock::now() + std::chrono::milliseconds(limits_.requestDeadlineMs), {}};
      ucred peer{};
      socklen_t length = sizeof peer;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != allowedUser_) {
        Refuse(connection);
        ::close(fd);
        continue;
      }
      if (open.size() >= limits_.maxConnections) {
        // Room for the newcomer: the oldest still sending goes (else the oldest).
        auto oldest = std::find_if(open.begin(), open.end(), [](const Connection& c) { return !c.confirming; });
        if (oldest == open.end()) oldest = open.begin();
        if (!oldest->confirming) Refuse(*oldest);
        ::close(oldest->fd);
        open.erase(oldest);
      }
      // A client sends its request as it connects: it is often whole already.
      if (progress(connection)) {
        open.push_back(std::move(connection));
      } else {
        ::close(fd);
      }
      if (quitting) break;
    }
    if (quitting) break;
  }
  for (Connection& connection : open) ::close(connection.fd);
  // Asked to end: the socket and its lock go now, while the launcher ends,
  // so that a client that comes next starts a new launcher at once.
  if (quitting) {
    ResidentSocket ended(std::move(socket_));
  }
}

}  // namespace dartlaunch
