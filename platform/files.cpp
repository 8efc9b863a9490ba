// What files.h offers the same way on every system.
#include "platform/files.h"

namespace dartlaunch::platform {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::optional<LargeBuffer> content = ReadWholeFileToBuffer(path);
  if (!content) return std::nullopt;
  return std::string(content->data(), content->size());
}

}  // namespace dartlaunch::platform
