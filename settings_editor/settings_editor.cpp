#include "settings_editor/settings_editor.h"

#include <cstdint>
#include <optional>

#include "common/integer_text.h"
#include "common/settings_file.h"
#include "common/settings_path.h"
#include "common/text.h"
#include "platform/paths.h"

namespace dartlaunch {
namespace {

// The field's text as an integer; shows the conversion error naming that text
// and gives nullopt when it is not one.
std::optional<std::int32_t> IntegerField(EditorView& view, EditField field) {
  const std::string text = view.Text(field);
  const std::optional<std::int32_t> value = ParseInteger(text);
  if (!value) view.ShowError(NotAnIntegerMessage(text));
  return value;
}

}  // namespace

SettingsEditor::SettingsEditor(EditorView& view, SettingsStore& store, FileDialogRunner& dialogs)
    : view_(view), store_(store), dialogs_(dialogs) {}

void SettingsEditor::FormCreate(const std::string& executablePath,
                                const std::vector<std::string>& arguments) {
  const SettingsLocation location =
      ResolveSettingsPath(SettingsUser::SettingsEditor, executablePath, arguments);
  programDirectory_ = platform::DirectoryOf(executablePath);
  settingsName_ = location.name;
  settingsPath_ = location.path;
  SetEdit1(settingsName_);
  LoadSettings();
}

void SettingsEditor::Edit1Change() {
  settingsName_ = view_.Text(EditField::Edit1);
  settingsPath_ = SettingsPathInDirectory(programDirectory_, settingsName_);
  LoadSettings();
}

void SettingsEditor::LoadSettings() {
  values_ = store_.Load(settingsPath_);
  view_.MoveFrame(values_.Left, values_.Top);

  view_.SetText(EditField::Edit2, values_.dat_path);
  view_.SetText(EditField::Edit3, values_.app_path);
  view_.SetText(EditField::Edit4, values_.shift_app_path);
  view_.SetText(EditField::Edit5, values_.Edit_path);
  view_.SetText(EditField::Edit6, IntegerToText(values_.Width));
  view_.SetText(EditField::Edit7, values_.title_inifile_namestring);
  view_.SetText(EditField::Edit8, IntegerToText(values_.downcount));

  // Every box follows the file just loaded, unchecked included: a box left
  // checked by the previous file would otherwise be written into this one.
  view_.SetChecked(CheckBoxId::CheckBox1, IsOn(values_.title_inifile));
  view_.SetChecked(CheckBoxId::CheckBox4, IsOn(values_.combo_down));
  view_.SetChecked(CheckBoxId::CheckBox3, IsOn(values_.title_inifile_name));
  view_.SetChecked(CheckBoxId::CheckBox2, IsOn(values_.title_combo_value));
}

void SettingsEditor::SetEdit1(const std::string& name) {
  if (view_.Text(EditField::Edit1) == name) return;
  view_.SetText(EditField::Edit1, name);
  Edit1Change();
}

std::optional<std::string> SettingsEditor::RunDialog(OpenDialogId dialog) {
  std::string& last = lastChosen_[static_cast<std::size_t>(dialog)];
  std::optional<std::string> chosen = dialogs_.Run(dialog, last);
  if (chosen) last = *chosen;
  return chosen;
}

void SettingsEditor::ChooseInto(OpenDialogId dialog, EditField field) {
  if (const std::optional<std::string> chosen = RunDialog(dialog)) view_.SetText(field, *chosen);
}

void SettingsEditor::Button1Click() {
  const std::optional<std::string> chosen = RunDialog(OpenDialogId::OpenDialog1);
  if (!chosen) return;
  // LastPos is 1-based, so as an index it points just past the separator.
  const std::size_t nameStart = LastPos(platform::kPathSeparator, *chosen);
  SetEdit1(chosen->substr(nameStart));
}

void SettingsEditor::Button2Click() { ChooseInto(OpenDialogId::OpenDialog2, EditField::Edit2); }
void SettingsEditor::Button3Click() { ChooseInto(OpenDialogId::OpenDialog3, EditField::Edit3); }
void SettingsEditor::Button4Click() { ChooseInto(OpenDialogId::OpenDialog3, EditField::Edit4); }
void SettingsEditor::Button5Click() { ChooseInto(OpenDialogId::OpenDialog3, EditField::Edit5); }

void SettingsEditor::Button6Click() {
  LauncherSettings next = values_;
  next.title_inifile = view_.Checked(CheckBoxId::CheckBox1) ? 1 : 0;
  next.title_inifile_name = view_.Checked(CheckBoxId::CheckBox3) ? 1 : 0;
  next.title_combo_value = view_.Checked(CheckBoxId::CheckBox2) ? 1 : 0;
  next.combo_down = view_.Checked(CheckBoxId::CheckBox4) ? 1 : 0;

  next.dat_path = view_.Text(EditField::Edit2);
  next.app_path = view_.Text(EditField::Edit3);
  next.shift_app_path = view_.Text(EditField::Edit4);
  next.Edit_path = view_.Text(EditField::Edit5);

  const std::optional<std::int32_t> width = IntegerField(view_, EditField::Edit6);
  if (!width) return;
  next.Width = *width;

  next.title_inifile_namestring = view_.Text(EditField::Edit7);

  const std::optional<std::int32_t> downcount = IntegerField(view_, EditField::Edit8);
  if (!downcount) return;
  next.downcount = *downcount;

  try {
    store_.Save(settingsPath_, next);
  } catch (const SettingsWriteError& error) {
    view_.ShowError(error.what());
    return;
  }
  values_ = next;
  view_.EndProgram();
}

void SettingsEditor::Button7Click() { view_.EndProgram(); }

}  // namespace dartlaunch
