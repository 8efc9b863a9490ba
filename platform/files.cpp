// What files.h offers the same way on every system.
#include "platform/files.h"

#include <cstring>
#include <utility>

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

std::optional<LargeBuffer> ReadWholeFileToBuffer(const std::string& path) {
  std::optional<FileReader> file = FileReader::Open(path);
  if (!file) return std::nullopt;
  // One byte more than the size, so that a full buffer tells that the file
  // grew, and one for the NUL after the content. A read may return less than
  // asked for: only a read that returns nothing is the end of the file.
  LargeBuffer content(static_cast<std::size_t>(file->Stamp().size) + 2);
  std::size_t filled = 0;
  for (;;) {
    if (filled == content.size() - 1) {
      // The file grew since it was opened: make room and read on.
      LargeBuffer larger(content.size() * 2);
      std::memcpy(larger.data(), content.data(), filled);
      content = std::move(larger);
    }
    const std::size_t got = file->Read(content.data() + filled, content.size() - 1 - filled);
    if (got == 0) break;
    filled += got;
  }
  content.data()[filled] = '\0';
  content.SetSize(filled);
  return content;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::optional<LargeBuffer> content = ReadWholeFileToBuffer(path);
  if (!content) return std::nullopt;
  return std::string(content->data(), content->size());
}

}  // namespace dartlaunch::platform
