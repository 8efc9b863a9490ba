/*
 * Moves settings between a file and the dialog's controls, one whole file at a time. Start and
 * each change of the settings name lead to LoadSettings, which replaces values_ and refills the
 * controls, so unsaved edits are lost on a switch. Save goes the other way: it overlays the
 * controls on a copy of values_ and hands that to the store. Both directions use settingsPath_, so
 * it has to be set before either runs.
 */
#include "settings_editor/settings_editor.h"

#include <cstdint>
#include <optional>

#include "common/integer_text.h"
#include "common/settings_file.h"
#include "common/settings_path.h"
#include "common/text.h"
#include "common/user_files.h"
#include "platform/paths.h"
#include "settings_editor/dialog_layout.h"

namespace dartlaunch {
namespace {

// The field's text as an integer; shows the conversion error naming that text
// and gives nullopt when it is not one.
std::optional<std::int32_t> IntegerField(SettingsEditorView& view, EditorField field) {
  const std::string text = view.Text(field);
  const std::optional<std::int32_t> value = ParseInteger(text);
  if (!value) view.ShowError(NotAnIntegerMessage(ShortenForDisplay(text)), NotAnIntegerDescription(field));
  return value;
}

}  // namespace

std::string NotAnIntegerDescription(EditorField field, const CodePage& codePage) {
  return SourceText(std::string("「") + AccessibleNameOf(ControlOf(field)) + "」の値が整数ではありません",
                    codePage);
}

SettingsEditor::SettingsEditor(SettingsEditorView& view, SettingsStore& store, FileDialogRunner& dialogs)
    : view_(view), store_(store), dialogs_(dialogs) {}

void SettingsEditor::Start(const ProgramFiles& files,
                                const std::vector<std::string>& arguments) {
  const SettingsLocation location = ResolveSettingsPath(SettingsUser::SettingsEditor, files, arguments);
  programDirectory_ = files.filesDirectory;
  // Set before SetSettingsName, which may already load the file and fall back on these values.
  missingFileValues_ = files.InUserFolder() ? SeedSettings() : LauncherSettings{};
  settingsName_ = location.name;
  settingsPath_ = location.path;
  // When the field's text differs, this loads once and rebuilds settingsPath_ from
  // programDirectory_ and the name, replacing location.path. When it is already equal nothing is
  // loaded here, and the call below does the first load.
  SetSettingsName(settingsName_);
  LoadSettings();
}

void SettingsEditor::OnSettingsNameChanged() {
  settingsName_ = view_.Text(EditorField::SettingsName);
  settingsPath_ = SettingsPathInDirectory(programDirectory_, settingsName_);
  LoadSettings();
}

void SettingsEditor::LoadSettings() {
  values_ = store_.Load(settingsPath_).value_or(missingFileValues_);
  view_.MoveFrame(values_.Left, values_.Top);

  view_.SetText(EditorField::EntryListPath, values_.dat_path);
  view_.SetText(EditorField::AppPath, values_.app_path);
  view_.SetText(EditorField::ShiftAppPath, values_.shift_app_path);
  view_.SetText(EditorField::EditorPath, values_.Edit_path);
  view_.SetText(EditorField::Width, IntegerToText(values_.Width));
  view_.SetText(EditorField::DisplayName, values_.title_inifile_namestring);
  view_.SetText(EditorField::DropDownLines, IntegerToText(values_.downcount));

  // Every box follows the file just loaded, unchecked included: a box left
  // checked by the previous file would otherwise be written into this one.
  view_.SetChecked(EditorCheckBox::ShowSettingsInTitle, IsOn(values_.title_inifile));
  view_.SetChecked(EditorCheckBox::DropDownList, IsOn(values_.combo_down));
  view_.SetChecked(EditorCheckBox::ShowDisplayName, IsOn(values_.title_inifile_name));
  view_.SetChecked(EditorCheckBox::ShowSelectionInTitle, IsOn(values_.title_combo_value));
}

void SettingsEditor::SetSettingsName(const std::string& name) {
  if (view_.Text(EditorField::SettingsName) == name) return;
  // SetText does not call back, so the change is passed on by hand; without that the old path
  // would stay in use.
  view_.SetText(EditorField::SettingsName, name);
  OnSettingsNameChanged();
}

std::optional<std::string> SettingsEditor::RunDialog(OpenDialogId dialog) {
  // A reference, so a choice is stored back in its slot, while a cancelled dialog keeps the
  // earlier path. The app, shift app and editor buttons all pass Programs and so share one slot.
  std::string& last = lastChosen_[static_cast<std::size_t>(dialog)];
  std::optional<std::string> chosen = dialogs_.Run(dialog, last);
  if (chosen) last = *chosen;
  return chosen;
}

void SettingsEditor::ChooseInto(OpenDialogId dialog, EditorField field) {
  if (const std::optional<std::string> chosen = RunDialog(dialog)) view_.SetText(field, *chosen);
}

void SettingsEditor::BrowseForSettingsFile() {
  const std::optional<std::string> chosen = RunDialog(OpenDialogId::SettingsFiles);
  if (!chosen) return;
  // LastPos is 1-based, so as an index it points just past the separator.
  const std::size_t nameStart = LastPos(platform::kPathSeparator, *chosen);
  // With '/' as separator, "/a/b.ini" gives LastPos 3, and substr(3) is "b.ini". The chosen folder
  // is dropped: the name is then looked up in programDirectory_.
  SetSettingsName(chosen->substr(nameStart));
}

void SettingsEditor::BrowseForEntryList() { ChooseInto(OpenDialogId::EntryLists, EditorField::EntryListPath); }
void SettingsEditor::BrowseForApp() { ChooseInto(OpenDialogId::Programs, EditorField::AppPath); }
void SettingsEditor::BrowseForShiftApp() { ChooseInto(OpenDialogId::Programs, EditorField::ShiftAppPath); }
void SettingsEditor::BrowseForEditor() { ChooseInto(OpenDialogId::Programs, EditorField::EditorPath); }

void SettingsEditor::Save() {
  // Starts from the loaded values so that those without a control carry over, and works on a copy
  // so that an early return leaves values_ untouched.
  LauncherSettings next = values_;
  // Flags are normalised: with the box untouched, a loaded 5 shows as checked and is written as 1,
  // a loaded -1 as unchecked and written as 0.
  next.title_inifile = view_.Checked(EditorCheckBox::ShowSettingsInTitle) ? 1 : 0;
  next.title_inifile_name = view_.Checked(EditorCheckBox::ShowDisplayName) ? 1 : 0;
  next.title_combo_value = view_.Checked(EditorCheckBox::ShowSelectionInTitle) ? 1 : 0;
  next.combo_down = view_.Checked(EditorCheckBox::DropDownList) ? 1 : 0;

  next.dat_path = view_.Text(EditorField::EntryListPath);
  next.app_path = view_.Text(EditorField::AppPath);
  next.shift_app_path = view_.Text(EditorField::ShiftAppPath);
  next.Edit_path = view_.Text(EditorField::EditorPath);

  const std::optional<std::int32_t> width = IntegerField(view_, EditorField::Width);
  if (!width) return;
  next.Width = *width;

  next.title_inifile_namestring = view_.Text(EditorField::DisplayName);

  const std::optional<std::int32_t> downcount = IntegerField(view_, EditorField::DropDownLines);
  if (!downcount) return;
  next.downcount = *downcount;

  try {
    store_.Save(settingsPath_, next);
  } catch (const SettingsWriteError& error) {
    view_.ShowError(error.what(), {});
    return;
  }
  // Reached only when the store did not throw, so a refused write leaves values_ as it was.
  values_ = next;
  view_.EndProgram();
}

void SettingsEditor::Cancel() { view_.EndProgram(); }

}  // namespace dartlaunch
