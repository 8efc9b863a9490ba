#include "launcher/launcher.h"

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "common/settings_file.h"
#include "common/settings_path.h"
#include "common/text.h"
#include "launcher/caption.h"
#include "launcher/expand_macro.h"
#include "launcher/messages.h"
#include "platform/paths.h"

namespace dartlaunch {

Launcher::Launcher(const LauncherServices& services, LauncherWindow& window,
                   ProgramFiles files, std::vector<std::string> arguments)
    : services_(services),
      window_(window),
      files_(std::move(files)),
      arguments_(std::move(arguments)),
      caption_(kLauncherCaption) {}

Launcher::~Launcher() = default;

void Launcher::Start() {
  const SettingsLocation location =
      ResolveSettingsPath(SettingsUser::Launcher, files_, arguments_);
  settingsPath_ = location.path;
  settingsName_ = location.name;

  if (!services_.files.Exists(settingsPath_)) {
    services_.messages.Show(SettingsMissingMessage(settingsPath_));
    Run(SettingsEditorCommandLine());
    endRequested_ = true;
    return;
  }

  settings_ = services_.settings.Read(settingsPath_);
  window_.ApplyGeometry({settings_.Width, settings_.Top, settings_.Left});

  if (settings_.app_path.empty()) {
    services_.messages.Show(AppPathMissingMessage());
    // Start-up still runs to its end; the program ends afterwards.
    endRequested_ = true;
  }

  if (IsOn(settings_.combo_down)) window_.SetDropDownCount(settings_.downcount);

  SetCaption(StartupCaption(settings_.title_inifile, settings_.title_inifile_name,
                            settings_.title_inifile_namestring, settingsName_));

  entryListPath_ = settings_.dat_path.empty() ? files_.OwnFile(".dat") : settings_.dat_path;

  if (!services_.files.PathExists(entryListPath_)) {
    services_.messages.Show(EntryListMissingMessage());
    endRequested_ = true;
    return;
  }
  try {
    entries_ = services_.files.LoadEntryList(entryListPath_);
  } catch (const std::system_error& error) {
    // The window still comes up, with an empty list and no deactivation hook.
    services_.messages.Show(EntryListUnreadableMessage(entryListPath_, error.code().message()));
    return;
  }
  window_.ShowEntries(entries_.get());
  window_.HookDeactivation();
}

void Launcher::OnKeyDown(int& key, Modifiers modifiers) {
  const KeyDownOutcome outcome = DecideKeyDown(key, modifiers, !settings_.shift_app_path.empty());
  if (outcome.consumed) key = 0;
  switch (outcome.command) {
    case KeyCommand::None:
      break;
    case KeyCommand::LaunchShift:
      Launch(settings_.shift_app_path);
      break;
    case KeyCommand::Launch:
      Launch(settings_.app_path);
      break;
    case KeyCommand::OpenEntryList:
      OpenEntryListInEditor();
      break;
    case KeyCommand::OpenSettings:
      OpenSettingsInEditor();
      break;
    case KeyCommand::StartSettingsEditor:
      StartSettingsEditor();
      break;
  }
}

void Launcher::OnCharacter(char32_t& key, bool ctrlDown) {
  const KeyPressOutcome outcome = DecideKeyPress(key, ctrlDown);
  if (outcome.consumed) key = 0;
  if (outcome.stopAutoDropDown) window_.SetAutoDropDown(false);
  if (outcome.close) window_.RequestClose();
}

void Launcher::OnTextChanged() {
  if (!IsOn(settings_.title_combo_value) || !entries_) return;
  std::optional<std::string> value;
  try {
    value = entries_->ValueAtItsPlace(window_.FieldText());
  } catch (const std::system_error&) {
    // The caption only follows the value; Enter says why it cannot be read.
    return;
  }
  // An entry list changed under the window would have to be read whole, at
  // every keystroke, to tell (seconds for a list of gigabytes): the caption
  // stays instead. Enter reads the file as it is now.
  if (!value) return;
  if (auto caption = CaptionForValue(settings_.title_combo_value, *value)) SetCaption(std::move(*caption));
}

void Launcher::OnDeactivated() { window_.RequestClose(); }

void Launcher::OnClose() {
  if (entries_) {
    // The window lets go of the names before they are released.
    window_.ShowEntries(nullptr);
    entries_.reset();
  }
  try {
    services_.settings.WriteGeometry(settingsPath_, window_.CurrentGeometry());
  } catch (const std::exception& error) {
    services_.messages.Show(error.what());
  }
}

void Launcher::Launch(const std::string& commandTemplate) {
  if (!entries_) return;
  std::string value;
  try {
    value = entries_->ValueOf(window_.FieldText());
  } catch (const std::system_error& error) {
    // The values are read from the file: it went away or cannot be read now.
    services_.messages.Show(EntryListUnreadableMessage(entryListPath_, error.code().message()));
    return;
  }
  if (value.empty()) return;
  Run(ExpandMacro(commandTemplate, value));
  window_.RequestClose();
}

const std::string& Launcher::TextEditor() {
  if (settings_.Edit_path.empty()) settings_.Edit_path = std::string(platform::kDefaultTextEditor);
  return settings_.Edit_path;
}

void Launcher::OpenEntryListInEditor() {
  Run(TextEditor() + " " + entryListPath_);
  window_.RequestClose();
}

void Launcher::OpenSettingsInEditor() {
  Run(TextEditor() + " " + settingsPath_);
  window_.RequestClose();
}

void Launcher::StartSettingsEditor() {
  Run(SettingsEditorCommandLine());
  window_.RequestClose();
}

std::string Launcher::SettingsEditorCommandLine() const {
  std::string program = files_.ProgramDirectory();
  program += platform::kSettingsEditorFileName;
  // The first blank ends the program's name on the command line, so a
  // directory holding one is quoted; otherwise the line is the bare path.
  if (program.find_first_of(" \t") != std::string::npos) program = "\"" + program + "\"";
  return program;
}

void Launcher::Run(const std::string& commandLine) {
  const platform::StartResult result = services_.processes.Start(commandLine);
  if (!result.started) {
    services_.messages.Show(StartFailedMessage(ShortenForDisplay(commandLine), result.reason));
  }
}

void Launcher::SetCaption(std::string caption) {
  caption_ = ShortenForDisplay(caption);
  window_.SetCaption(caption_);
}

}  // namespace dartlaunch
