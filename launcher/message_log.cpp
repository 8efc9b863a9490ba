/*
 * Diverts a message to the hook's file, reading the environment afresh on each call.
 */
#include "launcher/message_log.h"

#include <cstdio>
#include <cstdlib>

namespace dartlaunch {

bool LogMessageInstead(const std::string& text) {
  const char* path = std::getenv(kMessageLogVariable);
  // A variable set but empty counts as unset.
  if (path == nullptr || *path == '\0') return false;
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
  }
  return true;
}

}  // namespace dartlaunch
