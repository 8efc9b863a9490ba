// The settings editor's dialog as a native Win32 window: the controls of
// dialog_layout.h (STATIC, EDIT, BUTTON and auto check boxes) in one
// top-level window. The logic lives in SettingsEditor; this class is its view
// and forwards the controls' events to it.
//
// The keyboard focus is kept as the system's dialogs keep it: when the window
// is first activated the first control in the Tab order that can take the
// focus gets it (its text selected); when the window loses the activation
// (another program, a message box or a file dialog of its own) the control
// that has the focus is remembered, and it gets the focus back when the
// window is activated again. Neither Enter nor Esc has a dialog-wide meaning.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "settings_editor/check_box_rules.h"
#include "settings_editor/dialog_layout.h"
#include "settings_editor/settings_editor.h"
#include "settings_editor/settings_editor_view.h"

namespace dartlaunch {

class Win32SettingsDialog : public SettingsEditorView {
 public:
  // Shows an error text (UTF-16) over the dialog and returns when it is
  // dismissed; `description` (possibly empty) is the box's accessible
  // description. The default is a warning message box with an OK button.
  using ErrorBox =
      std::function<void(HWND owner, const std::wstring& message, const std::wstring& description)>;

  // Builds the dialog, hidden, and runs SettingsEditor::Start with the
  // program's files and its arguments (without the program name). `store`
  // and `dialogs` must outlive the dialog. Throws std::system_error when the
  // window cannot be created.
  Win32SettingsDialog(SettingsStore& store, FileDialogRunner& dialogs, const ProgramFiles& files,
                      const std::vector<std::string>& arguments, ErrorBox errorBox = {});
  // Destroys the window if it still exists.
  ~Win32SettingsDialog() override;
  Win32SettingsDialog(const Win32SettingsDialog&) = delete;
  Win32SettingsDialog& operator=(const Win32SettingsDialog&) = delete;

  HWND Window() const { return window_; }
  HWND Control(DialogControl control) const { return controls_[static_cast<std::size_t>(control)]; }
  // The hidden static label right before the display name field, which has
  // no label of its own: it names the field for assistive technology (an
  // edit control is named by the static control before it).
  HWND DisplayNameLabel() const { return displayNameLabel_; }
  // The control's identifier (GetDlgCtrlID), the same for every dialog.
  static int ControlId(DialogControl control) { return kFirstControlId + static_cast<int>(control); }
  SettingsEditor& Editor() { return editor_; }

  // Called once the window is gone (OK after a complete write, Cancel or the
  // close box): the program is to end.
  void OnEnded(std::function<void()> ended) { ended_ = std::move(ended); }
  bool Ended() const { return window_ == nullptr; }

  // The silver of the greyed fields.
  static COLORREF Silver() { return RGB(0xC0, 0xC0, 0xC0); }

  // SettingsEditorView
  std::string Text(EditorField field) const override;
  void SetText(EditorField field, const std::string& text) override;
  bool Checked(EditorCheckBox box) const override;
  void SetChecked(EditorCheckBox box, bool checked) override;
  void MoveFrame(int left, int top) override;
  void ShowError(const std::string& message, const std::string& description) override;
  void EndProgram() override;

 private:
  static constexpr int kFirstControlId = 100;

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void CreateControls();
  // Names and role for assistive technology beyond the controls' own.
  void DescribeForAccessibility();
  // Sizes the dialog, its font and its controls for `dpi`.
  void Arrange(UINT dpi);
  void OnCommand(int id, int code);
  // WM_ACTIVATE: remembers the focused control on deactivation, hands the
  // focus back (or to the first control in the Tab order) on activation.
  void RememberFocus();
  void RestoreFocus();
  // The first control in the Tab order that is visible and enabled; nullptr
  // when there is none.
  HWND FirstTabStop() const;
  void ApplyRule(DialogControl box);
  // The brush for an edit field's background, or nullptr for the system's.
  HBRUSH FieldBrush(HWND control, HDC context);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  HBRUSH silverBrush_ = nullptr;
  std::array<HWND, kDialogLayout.size()> controls_{};
  HWND displayNameLabel_ = nullptr;
  std::array<FieldColour, kDialogLayout.size()> colours_{};
  // The controls that take the focus, in their Tab order.
  std::vector<HWND> tabOrder_;
  // The control that had the focus when the window was last deactivated;
  // nullptr until then.
  HWND lastFocus_ = nullptr;
  ErrorBox errorBox_;
  std::function<void()> ended_;
  SettingsEditor editor_;
};

}  // namespace dartlaunch
