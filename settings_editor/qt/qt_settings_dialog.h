// The settings editor's dialog in Qt: every value of the settings file in an
// edit field or a check box, OK and Cancel, built from dialog_layout.h. The
// logic lives in SettingsEditor; this class is its view and forwards the
// controls' events to it.
//
// The controls keep their designed places on a form of the designed client
// size. Where the screen's available area cannot hold the dialog at that size
// (a small screen at a high scale), the dialog shrinks to fit it and the form
// scrolls, so that OK and Cancel stay reachable; a dialog that ran off the
// area's edge when it first showed is moved back onto it.

#include <QColor>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "settings_editor/check_box_rules.h"
#include "settings_editor/dialog_layout.h"
#include "settings_editor/settings_editor.h"
#include "settings_editor/settings_editor_view.h"

class QCheckBox;
class QCloseEvent;
class QLineEdit;
class QScrollArea;

namespace dartlaunch {
namespace gui {
class MaximizeRefusal;
}

class QtSettingsDialog : public QWidget, public SettingsEditorView {
  Q_OBJECT

 public:
  // Builds the dialog and runs SettingsEditor::Start with the program's files
  // and its arguments (without the program name). `store` and `dialogs` must
  // outlive the dialog.
  QtSettingsDialog(SettingsStore& store, FileDialogRunner& dialogs, const ProgramFiles& files,
                   const std::vector<std::string>& arguments, QWidget* parent = nullptr);

  SettingsEditor& Editor() { return editor_; }

  // The edit background that is not silver: the system's window colour.
  static QColor WindowColour();
  static QColor Silver();

  // SettingsEditorView
  std::string Text(EditorField field) const override;
  void SetText(EditorField field, const std::string& text) override;
  bool Checked(EditorCheckBox box) const override;
  void SetChecked(EditorCheckBox box, bool checked) override;
  void MoveFrame(int left, int top) override;
  void ShowError(const std::string& message, const std::string& description) override;
  void EndProgram() override;

 signals:
  // The dialog closed (OK after a complete write, Cancel or the close box):
  // the program is to end.
  void programEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnShowSettingsInTitleToggled();
  void OnShowDisplayNameToggled();
  void OnDropDownListToggled();
  QWidget* Control(DialogControl control) const;
  QLineEdit* Edit(DialogControl control) const;
  QCheckBox* Box(DialogControl control) const;
  // The designed size, or less where the available area of the dialog's
  // screen, less the window frame, is smaller; until the dialog first shows
  // with a known frame, also moves it onto that area.
  void FitToScreen();

  QScrollArea* scroll_ = nullptr;
  QWidget* form_ = nullptr;
  bool placedOnScreen_ = false;
  gui::MaximizeRefusal* maximizeRefusal_ = nullptr;
  std::array<QWidget*, kDialogLayout.size()> controls_{};
  SettingsEditor editor_;
};

}  // namespace dartlaunch
