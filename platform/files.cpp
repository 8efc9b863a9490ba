// What files.h offers the same way on every system.
#include "platform/files.h"

namespace dartlaunch::platform {

std::error_code NotARegularFile() {
  class Category : public std::error_category {
   public:
    const char* name() const noexcept override { return "file"; }
    std::string message(int) const override { return "Not a regular file"; }
  };
  static const Category category;
  return std::error_code(1, category);
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::optional<LargeBuffer> content = ReadWholeFileToBuffer(path);
  if (!content) return std::nullopt;
  return std::string(content->data(), content->size());
}

}  // namespace dartlaunch::platform
