// The texts the launcher shows the user, as bytes in `codePage` (the texts are
// written here in UTF-8 and converted when the code page is another one).
// Paths, command lines and reasons are inserted as given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/code_page.h"

namespace dartlaunch {

// "<settingsPath>が見当たりません。設定ツールを起動します。"
std::string SettingsMissingMessage(std::string_view settingsPath,
                                   const CodePage& codePage = CodePage::Active());

// "INIファイル「app_path」が正しく記入されてません。"
std::string AppPathMissingMessage(const CodePage& codePage = CodePage::Active());

// "必要なDATファイルが見当たりません。"
std::string EntryListMissingMessage(const CodePage& codePage = CodePage::Active());

// "ファイル <path> は開けません", then, when `reason` is not empty, a line
// break and the system's reason.
std::string EntryListUnreadableMessage(std::string_view path, std::string_view reason,
                                       const CodePage& codePage = CodePage::Active());

// "<commandLine>を起動できません。", then a line break and the system's reason.
std::string StartFailedMessage(std::string_view commandLine, std::string_view reason,
                               const CodePage& codePage = CodePage::Active());

// What assistive technology calls the launcher's parts (the window itself
// goes by its caption):
// the field where a name is typed, "起動する項目";
std::string EntryFieldAccessibleName(const CodePage& codePage = CodePage::Active());
// the button that drops that list down (Windows; Qt's combo box has none of
// its own), "項目の一覧を表示";
std::string DropDownButtonAccessibleName(const CodePage& codePage = CodePage::Active());
// the drop-down list of the entry list's names, "項目の一覧";
std::string EntryListAccessibleName(const CodePage& codePage = CodePage::Active());
// that list's description, how many names it holds: "<count> 件".
std::string EntryCountDescription(std::size_t count, const CodePage& codePage = CodePage::Active());

}  // namespace dartlaunch
