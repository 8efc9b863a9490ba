#include "launcher/resident/request.h"

namespace dartlaunch {

std::string ResidentRequest::Env(std::string_view name) const {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

std::string EncodeRequest(const ResidentRequest& request) {
  std::string bytes;
  const auto record = [&bytes](char tag, std::string_view text) {
    bytes += tag;
    bytes += text;
    bytes += '\0';
  };
  for (const std::string& argument : request.arguments) record('a', argument);
  if (!request.workingDirectory.empty()) record('c', request.workingDirectory);
  for (const std::string& entry : request.environment) record('e', entry);
  if (request.quit) record('q', {});
  return bytes;
}

std::optional<ResidentRequest> DecodeRequest(std::string_view bytes) {
  if (bytes.size() > kMaxRequestSize) return std::nullopt;
  ResidentRequest request;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char tag = bytes[at];
    const std::size_t end = bytes.find('\0', at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string text(bytes.substr(at + 1, end - at - 1));
    switch (tag) {
      case 'a': request.arguments.push_back(text); break;
      case 'c': request.workingDirectory = text; break;
      case 'e': request.environment.push_back(text); break;
      case 'q':
        if (!text.empty()) return std::nullopt;
        request.quit = true;
        break;
      default: return std::nullopt;
    }
    at = end + 1;
  }
  return request;
}

}  // namespace dartlaunch
