// The settings editor's dialog: every value of the settings file in an edit
// field or a check box, OK and Cancel. The logic lives in SettingsEditor; this
// class is its view and forwards the controls' events to it.
#pragma once

#include <QColor>
#include <QWidget>
#include <string>
#include <vector>

#include "settings_editor/check_box_rules.h"
#include "settings_editor/editor_view.h"
#include "settings_editor/settings_editor.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dartlaunch {

class TForm1 : public QWidget, public EditorView {
  Q_OBJECT

 public:
  // Builds the dialog and runs FormCreate with the program's path and its
  // arguments (without the program name). `store` and `dialogs` must outlive
  // the dialog.
  TForm1(SettingsStore& store, FileDialogRunner& dialogs, const std::string& executablePath,
         const std::vector<std::string>& arguments, QWidget* parent = nullptr);

  SettingsEditor& Editor() { return editor_; }

  // The edit background that is not silver: the system's window colour.
  static QColor WindowColour();
  static QColor Silver();

  // EditorView
  std::string Text(EditField field) const override;
  void SetText(EditField field, const std::string& text) override;
  bool Checked(CheckBoxId box) const override;
  void SetChecked(CheckBoxId box, bool checked) override;
  void MoveFrame(int left, int top) override;
  void ShowError(const std::string& message) override;
  void EndProgram() override;

 signals:
  // The dialog closed (OK after a complete write, Cancel or the close box):
  // the program is to end.
  void programEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CheckBox1Click();
  void CheckBox3Click();
  void CheckBox4Click();
  QLineEdit* Field(EditField field) const;
  QCheckBox* Box(CheckBoxId box) const;

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* Button1;
  QLabel* Label2;
  QLineEdit* Edit2;
  QPushButton* Button2;
  QLabel* Label6;
  QLineEdit* Edit6;
  QLabel* Label3;
  QLineEdit* Edit3;
  QPushButton* Button3;
  QLabel* Label4;
  QLineEdit* Edit4;
  QPushButton* Button4;
  QLabel* Label5;
  QLineEdit* Edit5;
  QPushButton* Button5;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox3;
  QLineEdit* Edit7;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox4;
  QLabel* Label7;
  QLineEdit* Edit8;
  QPushButton* Button6;
  QPushButton* Button7;

  SettingsEditor editor_;
};

}  // namespace dartlaunch
