// What a client asks the resident launcher, and how it travels over the
// socket.
//
// On the wire a request is a sequence of records, each one tag byte, its text
// and a NUL byte, ended by the client closing its side for writing:
//   'a' an argument (in order), 'c' the current directory, 'e' one
//   "NAME=value" entry of the environment, 'q' end the launcher (no text).
// The launcher answers with one byte (ResidentAnswer) and closes.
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

enum class ResidentAnswer : char { Shown = 'y', Quitting = 'q', Refused = 'n' };

// The largest request read (the environment is the bulk of it).
inline constexpr std::size_t kMaxRequestSize = 4 * 1024 * 1024;

std::string EncodeRequest(const ResidentRequest& request);
// nullopt for bytes that are no request: an unknown tag, a record without
// its NUL, or more than kMaxRequestSize bytes.
std::optional<ResidentRequest> DecodeRequest(std::string_view bytes);

}  // namespace dartlaunch
