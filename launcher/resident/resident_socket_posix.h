// The resident launcher's listening socket (a Unix-domain stream socket, one
// per user and display; see socket_path.h) and the requests that arrive on it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "launcher/resident/request.h"

namespace dartlaunch {

// Another resident launcher already answers at the socket.
class AlreadyServedError : public std::runtime_error {
 public:
  explicit AlreadyServedError(const std::string& path);
};

// One accepted connection with its request; answering closes it.
class ResidentConnection {
 public:
  ResidentConnection(int fd, ResidentRequest request);
  ~ResidentConnection();
  ResidentConnection(ResidentConnection&& other) noexcept;
  ResidentConnection& operator=(ResidentConnection&&) = delete;
  ResidentConnection(const ResidentConnection&) = delete;

  const ResidentRequest& Request() const { return request_; }
  // Sends the answer byte and closes. A client that went away is no error.
  void Answer(ResidentAnswer answer);

 private:
  int fd_;
  ResidentRequest request_;
};

// Sends `request` to the launcher at `path` as dartlaunch-show does and waits
// for its answer. Connecting is tried again until `connectWaitMs` have passed
// (a launcher that holds the socket may still be starting); the answer is
// waited for up to `answerWaitMs`. nullopt when no launcher answered, or the
// socket belongs to another user.
std::optional<ResidentAnswer> AskResident(const std::string& path, const ResidentRequest& request,
                                          int connectWaitMs, int answerWaitMs = 30000);

class ResidentSocket {
 public:
  // Listens at `path`, readable and writable by the owner only, holding a
  // lock on `path` + ".lock" for as long as it serves. A socket file left
  // behind by a launcher that ended is replaced. Throws AlreadyServedError
  // when another launcher holds the lock (it serves there, or is about to),
  // std::system_error naming the path when the socket cannot be made (a
  // file of another kind at `path` is left alone).
  static ResidentSocket Listen(const std::string& path);
  ~ResidentSocket();
  ResidentSocket(ResidentSocket&& other) noexcept;
  ResidentSocket& operator=(ResidentSocket&&) = delete;
  ResidentSocket(const ResidentSocket&) = delete;

  // The descriptor to watch for a waiting connection.
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

  // Takes one waiting connection (without blocking when none waits) and reads
  // its request, waiting at most `readTimeoutMs` for the client to send it.
  // A connection from a process of another user than `allowedUser`, or one
  // that sends no valid request, is answered Refused and closed: nullopt.
  std::optional<ResidentConnection> Accept(uid_t allowedUser, int readTimeoutMs = 2000);

 private:
  ResidentSocket(int fd, std::string path, int lock) : fd_(fd), path_(std::move(path)), lock_(lock) {}
  int fd_;
  std::string path_;
  int lock_;  // flock held on path_ + ".lock" while this launcher serves
};

}  // namespace dartlaunch
