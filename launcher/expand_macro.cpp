/*
 * Builds a command line by substituting one macro, testing %D first so that its presence leaves %P
 * untouched.
 */
#include "launcher/expand_macro.h"

#include "common/text.h"
#include "platform/paths.h"

namespace dartlaunch {

std::string ValueDirectory(std::string_view value, const CodePage& codePage) {
  const std::size_t position = LastPos(platform::kPathSeparator, value, codePage);
  // The position is 1-based, 0 meaning no separator; without this check 0 - 1 would wrap and
  // return the whole value.
  if (position <= 1) return std::string();
  return std::string(value.substr(0, position - 1));
}

std::string ExpandMacro(std::string_view commandTemplate, std::string_view value,
                        const CodePage& codePage) {
  if (ContainsText(commandTemplate, "%D", codePage)) {
    return ReplaceText(commandTemplate, "%D", ValueDirectory(value, codePage), codePage);
  }
  return ReplaceText(commandTemplate, "%P", value, codePage);
}

}  // namespace dartlaunch
