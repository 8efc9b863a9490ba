// The resident launcher's listening socket (a Unix-domain stream socket, one
// per user and display; see socket_path.h), the server that takes the
// requests arriving on it, and the client's side of the exchange
// (request.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "launcher/resident/request.h"

namespace dartlaunch {

// Another resident launcher already answers at the socket.
class AlreadyServedError : public std::runtime_error {
 public:
  explicit AlreadyServedError(const std::string& path);
};

// Sends `request` to the launcher at `path` as dartlaunch-show does and waits
// for its answer, confirming Accepted. Connecting is tried again until
// `connectWaitMs` have passed (a launcher that holds the socket may still be
// starting); the answer is waited for up to `answerWaitMs`, and without one
// the request is withdrawn (it is then never served). nullopt when no
// launcher answered, or the socket belongs to another user.
std::optional<ResidentAnswer> AskResident(const std::string& path, const ResidentRequest& request,
                                          int connectWaitMs, int answerWaitMs = 500);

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

  // The listening descriptor (non-blocking).
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }

 private:
  ResidentSocket(int fd, std::string path, int lock) : fd_(fd), path_(std::move(path)), lock_(lock) {}
  int fd_;
  std::string path_;
  int lock_;  // flock held on path_ + ".lock" while this launcher serves
};

// Takes the connections on a ResidentSocket on a thread of its own, so that
// whoever handles the requests (the window's thread) never waits on a
// socket. Every connection is non-blocking and read as its bytes come, many
// at once: one that sends slowly or not at all holds nobody else up.
//  - A connection has `requestDeadlineMs` from its arrival for its whole
//    request and the client's confirmation; then it is closed.
//  - At most `maxConnections` are open at once; a new one beyond that closes
//    the oldest still sending its request (a real client sends its request
//    at once, so it is the newest, and is served while others dawdle).
//  - A connection from a process of another user than `allowedUser`, or one
//    whose bytes are no whole request, is answered Refused and closed.
//  - A whole request is answered at once: Accepted (the handler gets it when
//    the client confirms) or Quitting (the handler gets it at once, and the
//    server stops: the socket and its lock are let go at once, and
//    connections still open are closed unserved).
class ResidentServer {
 public:
  struct Limits {
    int requestDeadlineMs = 500;
    std::size_t maxConnections = 32;
  };
  // Called on the server's thread, once for each request to serve.
  using Handler = std::function<void(ResidentRequest)>;

  ResidentServer(ResidentSocket socket, uid_t allowedUser, Handler handler);
  ResidentServer(ResidentSocket socket, uid_t allowedUser, Handler handler, Limits limits);
  // Stops the thread (no handler call after this returns) and closes the
  // socket.
  ~ResidentServer();
  ResidentServer(const ResidentServer&) = delete;
  ResidentServer& operator=(const ResidentServer&) = delete;

  const std::string& Path() const { return path_; }

 private:
  void Run();

  std::string path_;
  ResidentSocket socket_;
  uid_t allowedUser_;
  Handler handler_;
  Limits limits_;
  int wake_[2] = {-1, -1};  // a byte in it ends Run
  std::thread thread_;
};

}  // namespace dartlaunch
