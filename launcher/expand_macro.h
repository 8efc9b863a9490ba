// Turning a command template and an entry's value into the command line that
// is started.
#pragma once

#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace dartlaunch {

// The command line for `commandTemplate` and the entry's `value`. One macro
// only is expanded, found ignoring case:
// - when the template holds "%D", every "%D" becomes the value up to (not
//   including) its last path separator, which is empty when the value has no
//   separator or starts with its only one ("/a.txt" gives ""); any "%P" in
//   such a template stays as written;
// - otherwise every "%P" becomes the value.
// The inserted text is never expanded again. A template without either macro
// comes back unchanged.
std::string ExpandMacro(std::string_view commandTemplate, std::string_view value,
                        const CodePage& codePage = CodePage::Active());

// The directory part used for "%D": the first LastPos(separator, value) - 1
// bytes of `value`, empty when the separator does not occur after byte 1.
std::string ValueDirectory(std::string_view value, const CodePage& codePage = CodePage::Active());

}  // namespace dartlaunch
