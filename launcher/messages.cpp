#include "launcher/messages.h"

namespace dartlaunch {
namespace {

// The literals below are UTF-8 source text.
std::string Local(std::string_view utf8, const CodePage& codePage) {
  if (codePage.IsUtf8()) return std::string(utf8);
  return codePage.FromUtf8(utf8);
}

std::string WithReason(std::string text, std::string_view reason) {
  if (!reason.empty()) {
    text += '\n';
    text += reason;
  }
  return text;
}

}  // namespace

std::string SettingsMissingMessage(std::string_view settingsPath, const CodePage& codePage) {
  return std::string(settingsPath) + Local("が見当たりません。設定ツールを起動します。", codePage);
}

std::string AppPathMissingMessage(const CodePage& codePage) {
  return Local("INIファイル「app_path」が正しく記入されてません。", codePage);
}

std::string EntryListMissingMessage(const CodePage& codePage) {
  return Local("必要なDATファイルが見当たりません。", codePage);
}

std::string EntryListUnreadableMessage(std::string_view path, std::string_view reason,
                                       const CodePage& codePage) {
  std::string text = Local("ファイル ", codePage);
  text += path;
  text += Local(" は開けません", codePage);
  return WithReason(std::move(text), reason);
}

std::string StartFailedMessage(std::string_view commandLine, std::string_view reason,
                               const CodePage& codePage) {
  return WithReason(std::string(commandLine) + Local("を起動できません。", codePage), reason);
}

}  // namespace dartlaunch
