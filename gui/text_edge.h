// Conversion between the core's code-page bytes and Qt's strings. The windows
// call these at their edge and nowhere else.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace dartlaunch::gui {

QString ToQString(std::string_view bytes, const CodePage& codePage = CodePage::Active());
std::string FromQString(const QString& text, const CodePage& codePage = CodePage::Active());

}  // namespace dartlaunch::gui
