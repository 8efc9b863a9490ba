/*
 * Turns a request into tagged, NUL-ended records and back. EncodeRequest writes the end record
 * last; RequestReader takes the bytes in pieces, keeps an unfinished record between calls, and
 * leaves Incomplete only once, for Complete or Invalid. DecodeRequest runs that same reader over a
 * single buffer.
 */
#include "launcher/resident/request.h"

namespace dartlaunch {
namespace {

constexpr char kEndTag = '.';

}  // namespace

std::string ResidentRequest::Env(std::string_view name) const {
  for (const std::string& entry : environment) {
    // The strict size test keeps entry[name.size()] inside the entry, and the '=' test stops HOME
    // from matching HOMEX=1. The first match wins.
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
    // The text must hold no NUL of its own, since the reader ends a record at the first one.
    bytes += '\0';
  };
  for (const std::string& argument : request.arguments) record('a', argument);
  if (!request.workingDirectory.empty()) record('c', request.workingDirectory);
  for (const std::string& entry : request.environment) record('e', entry);
  if (request.quit) record('q', {});
  record(kEndTag, {});
  return bytes;
}

RequestReader::State RequestReader::Feed(std::string_view bytes) {
  while (state_ == State::Incomplete && !bytes.empty()) {
    // Tested before anything is stored, so record_ cannot outgrow the limit while its NUL is
    // awaited.
    if (size_ + bytes.size() > kMaxRequestSize) {
      state_ = State::Invalid;
      break;
    }
    const std::size_t end = bytes.find('\0');
    if (end == std::string_view::npos) {
      // Kept for the next call: "afo" and then "o" with its NUL give the argument "foo" and a
      // size_ of 5.
      record_.append(bytes);
      size_ += bytes.size();
      break;
    }
    record_.append(bytes.substr(0, end));
    size_ += end + 1;
    bytes.remove_prefix(end + 1);
    if (record_.empty()) {
      state_ = State::Invalid;  // a NUL where a tag belongs
      break;
    }
    const char tag = record_[0];
    std::string text = record_.substr(1);
    record_.clear();
    switch (tag) {
      case 'a': request_.arguments.push_back(std::move(text)); break;
      case 'c': request_.workingDirectory = std::move(text); break;
      case 'e': request_.environment.push_back(std::move(text)); break;
      case 'q':
        if (!text.empty()) state_ = State::Invalid;
        request_.quit = true;
        break;
      case kEndTag: state_ = text.empty() && bytes.empty() ? State::Complete : State::Invalid; break;
      default: state_ = State::Invalid; break;
    }
  }
  return state_;
}

std::optional<ResidentRequest> DecodeRequest(std::string_view bytes) {
  RequestReader reader;
  if (reader.Feed(bytes) != RequestReader::State::Complete) return std::nullopt;
  return reader.Request();
}

}  // namespace dartlaunch
