#include "launcher/completion.h"

#include "common/text.h"

namespace dartlaunch {

std::optional<Completion> CompleteName(const EntryList& entries, std::string_view typed,
                                       const CodePage& codePage) {
  if (typed.empty()) return std::nullopt;
  const std::size_t index = entries.FindPrefix(typed);
  if (index == EntryList::npos) return std::nullopt;
  const std::string_view name = entries.Name(index);
  // The matched part can differ in length from the typed text when a
  // character's upper-case form has another length.
  const std::size_t matched = MatchPrefixText(name, typed, codePage);
  if (matched == std::string_view::npos) return std::nullopt;
  return Completion{index, name.substr(matched)};
}

}  // namespace dartlaunch
