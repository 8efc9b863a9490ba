// Auto-complete of the typed text against the entry names.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "launcher/entry_list.h"

namespace dartlaunch {

struct Completion {
  std::size_t index = 0;  // the first line, in file order, whose name starts with the text
  // The part of that name behind the typed text: shown after the typed text,
  // selected. A view into `entries`; starts on a character boundary.
  std::string_view rest;
};

// The completion of `typed` (non-empty) by the first name that starts with it
// ignoring case; std::nullopt when no name does or `typed` is empty.
std::optional<Completion> CompleteName(const EntryList& entries, std::string_view typed,
                                       const CodePage& codePage = CodePage::Active());

}  // namespace dartlaunch
