// What a client asks the resident launcher, and how it travels over the
// socket.
//
// On the wire a request is a sequence of records, each one tag byte, its text
// and a NUL byte:
//   'a' an argument (in order), 'c' the current directory, 'e' one
//   "NAME=value" entry of the environment, 'q' end the launcher (no text),
// and last the end record '.' (no text). Bytes without the end record are a
// request cut off on its way and are never served; nothing may follow it.
//
// The exchange: the client sends its request; the launcher answers one byte
// (ResidentAnswer) as soon as the request is whole. After Accepted the client
// sends kConfirmByte, and only then is the request served: a client that gave
// up waiting (and shows the window itself) never gets a second window from
// the launcher. Quitting and Refused end the exchange.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dartlaunch {

struct ResidentRequest {
  std::vector<std::string> arguments;
  std::string workingDirectory;          // empty when the client could not tell
  std::vector<std::string> environment;  // "NAME=value"
  bool quit = false;

  // The value of `name` in the environment; empty when it is not there.
  std::string Env(std::string_view name) const;
};

enum class ResidentAnswer : char { Accepted = 'y', Quitting = 'q', Refused = 'n' };

// What the client sends after Accepted: it still waits for the window.
inline constexpr char kConfirmByte = 'g';

// The largest request read (the environment is the bulk of it).
inline constexpr std::size_t kMaxRequestSize = 4 * 1024 * 1024;

std::string EncodeRequest(const ResidentRequest& request);
// nullopt for bytes that are no whole request: an unknown tag, a record
// without its NUL, no end record or bytes after it, or more than
// kMaxRequestSize bytes.
std::optional<ResidentRequest> DecodeRequest(std::string_view bytes);

// Reads a request as its bytes arrive, in pieces of any size.
class RequestReader {
 public:
  enum class State { Incomplete, Complete, Invalid };
  // Adds the next bytes; once Complete or Invalid, the state stays.
  State Feed(std::string_view bytes);
  State Current() const { return state_; }
  // The request, once Complete.
  const ResidentRequest& Request() const { return request_; }
  std::size_t BytesRead() const { return size_; }

 private:
  State state_ = State::Incomplete;
  std::string record_;  // the record begun and not yet ended
  std::size_t size_ = 0;
  ResidentRequest request_;
};

}  // namespace dartlaunch
