/*
 * Joins fixed Japanese phrases, converted by SourceText to the given code page, with the caller's
 * strings. Those strings are not converted, so they must already be in that code page or the
 * result mixes encodings. Both failure texts that carry a system reason finish in WithReason.
 */
#include "launcher/messages.h"

#include "common/text.h"

namespace dartlaunch {
namespace {

// An empty reason adds nothing, not even the line break, so no blank line trails the text.
std::string WithReason(std::string text, std::string_view reason) {
  if (!reason.empty()) {
    text += '\n';
    text += reason;
  }
  return text;
}

}  // namespace

std::string SettingsMissingMessage(std::string_view settingsPath, const CodePage& codePage) {
  return std::string(settingsPath) + SourceText("が見当たりません。設定ツールを起動します。", codePage);
}

std::string AppPathMissingMessage(const CodePage& codePage) {
  return SourceText("INIファイル「app_path」が正しく記入されてません。", codePage);
}

std::string EntryListMissingMessage(const CodePage& codePage) {
  return SourceText("必要なDATファイルが見当たりません。", codePage);
}

std::string EntryListUnreadableMessage(std::string_view path, std::string_view reason,
                                       const CodePage& codePage) {
  std::string text = SourceText("ファイル ", codePage);
  text += path;
  text += SourceText(" は開けません", codePage);
  return WithReason(std::move(text), reason);
}

std::string StartFailedMessage(std::string_view commandLine, std::string_view reason,
                               const CodePage& codePage) {
  return WithReason(std::string(commandLine) + SourceText("を起動できません。", codePage), reason);
}

std::string EntryFieldAccessibleName(const CodePage& codePage) { return SourceText("起動する項目", codePage); }

std::string DropDownButtonAccessibleName(const CodePage& codePage) {
  return SourceText("項目の一覧を表示", codePage);
}

std::string EntryListAccessibleName(const CodePage& codePage) { return SourceText("項目の一覧", codePage); }

// The digits are ASCII and go in unconverted: a count of 0 gives "0 件".
std::string EntryCountDescription(std::size_t count, const CodePage& codePage) {
  return std::to_string(count) + SourceText(" 件", codePage);
}

}  // namespace dartlaunch
