// The launcher window as a native Win32 window: a one-line top-level window
// holding an edit field with a drop-down button, and under it, when dropped
// down, a list of the entry names. The logic lives in Launcher; this class is
// its window and forwards the field's keys, characters and changes to it.
// Creating the window runs start-up; check EndRequested() before showing it.
//
// The list is virtual: an owner-data list view (LVS_OWNERDATA) in a popup
// that never takes activation or focus. It is told only the number of
// entries and asks for the names of the rows it draws, so a list of a million
// names costs no more to show than one of ten. Keys, and the input method
// with them, stay with the field whether the list is up or down.
//
// Auto-complete: a typed character (or the result string of an input
// method's composition; nothing happens while it composes) drops the list
// down while automatic drop-down is on, and when a name starts with the text
// ignoring case the field shows the text followed by the rest of that name,
// selected, and that row becomes the list's selected one, at its top.
// Backspace and Delete edit without completing. Up, Down, Page Up and Page
// Down walk the list and put the row's name into the field, selected; a click
// on a row does the same and closes the list. Every change of the field's
// text is one Launcher::OnTextChanged.
//
// Keys go through Launcher::OnKeyDown (Shift, Ctrl and Alt as GetKeyState
// reports them) and typed characters through Launcher::OnCharacter; Ctrl
// counts as held for a character only without Alt, since AltGr, which types
// characters on many layouts, reports Ctrl and Alt together. The window
// closes on WM_ACTIVATEAPP(FALSE) once start-up hooked it; its own list and
// message boxes belong to the same program and do not count.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/launcher_services.h"

namespace dartlaunch {

class Win32LauncherWindow : private LauncherWindow {
 public:
  // The window classes, which tests and automation find the windows by.
  static constexpr wchar_t kWindowClass[] = L"DartLaunchWindow";
  static constexpr wchar_t kListWindowClass[] = L"DartLaunchList";

  // Builds the window, hidden, and runs start-up (Launcher::Start) with the
  // given services, which must outlive the window. `files`: the launcher's
  // own path and the folder of its files; `arguments` exclude the program
  // name. Throws std::system_error when a window cannot be created.
  Win32LauncherWindow(const LauncherServices& services, ProgramFiles files,
                      std::vector<std::string> arguments);
  // Destroys the windows that still exist (without the close handling: a
  // window that was never closed writes nothing).
  ~Win32LauncherWindow() override;
  Win32LauncherWindow(const Win32LauncherWindow&) = delete;
  Win32LauncherWindow& operator=(const Win32LauncherWindow&) = delete;

  // Start-up asked the program to end: do not show the window.
  bool EndRequested() const { return launcher_->EndRequested(); }
  const Launcher& launcher() const { return *launcher_; }

  // Shows the window with `showCommand` (as wWinMain got it), brings it to
  // the front and puts the focus into the field.
  void Show(int showCommand);
  // Called once the window is gone (closed by any means): the program is to end.
  void OnEnded(std::function<void()> ended) { ended_ = std::move(ended); }
  bool Ended() const { return window_ == nullptr; }

  HWND Window() const { return window_; }
  HWND Field() const { return field_; }
  HWND DropButton() const { return button_; }
  HWND ListWindow() const { return listWindow_; }
  HWND List() const { return list_; }
  bool ListShown() const;
  // The list's selected row; -1 when none is.
  int SelectedRow() const;
  // Lines the dropped-down list shows at most.
  int DropDownLines() const { return dropDownLines_; }

  // What the first keystroke would otherwise wait for: the entry list's name
  // index, built on a thread of its own. Runs by itself once the window has
  // first been painted; runs once.
  void PrepareForTyping();

 private:
  // LauncherWindow
  void ApplyGeometry(const WindowGeometry& geometry) override;
  WindowGeometry CurrentGeometry() const override;
  void SetDropDownCount(int lines) override;
  void SetCaption(const std::string& caption) override;
  void ShowEntries(const EntryList* entries) override;
  void HookDeactivation() override;
  void SetAutoDropDown(bool on) override;
  std::string FieldText() const override;
  void RequestClose() override;

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ListWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK FieldProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR id, DWORD_PTR self);
  static LRESULT CALLBACK ListProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleField(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleListNotification(const NMHDR& header);
  // A key going down in the field; a character typed into it.
  LRESULT OnFieldKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnFieldCharacter(WPARAM wParam, LPARAM lParam);
  // Hands the message to the field's own handling, then completes when
  // `complete`; one OnTextChanged for whatever the text became.
  LRESULT EditField(UINT message, WPARAM wParam, LPARAM lParam, bool complete);
  void CompleteField();
  // Moves the list's selection by `step` rows (clamped) and puts that name
  // into the field, selected.
  void WalkList(int step);
  // Selects the row and puts its name into the field, all of it selected.
  void PutRowIntoField(int row);
  // A click on the row: PutRowIntoField, and the list closes.
  void ChooseRow(int row);
  void SelectRow(int row, bool atTop);
  void DropDown();
  void CloseList();
  void OnFieldChanged();
  // Font, field height, outer size and the children's places for `dpi`
  // (the window's, or the one a move onto another screen brings).
  void Arrange(UINT dpi);
  void PlaceChildren();
  int OuterHeight() const;

  HWND window_ = nullptr;
  HWND field_ = nullptr;
  HWND button_ = nullptr;
  HWND listWindow_ = nullptr;
  HWND list_ = nullptr;
  HFONT font_ = nullptr;
  std::function<void()> ended_;
  std::unique_ptr<Launcher> launcher_;

  const EntryList* entries_ = nullptr;
  int outerWidth_ = 200;
  UINT dpi_ = 96;
  int fieldHeight_ = 23;
  int dropDownLines_ = 5;
  bool autoDropDown_ = true;
  bool deactivationHooked_ = false;
  bool closed_ = false;
  bool composing_ = false;          // between WM_IME_STARTCOMPOSITION and its end
  bool dropNextCharacter_ = false;  // the key went to a command: its character types nothing
  bool preparedForTyping_ = false;
  bool preparationPosted_ = false;
  std::thread indexThread_;
  int editDepth_ = 0;        // inside EditField: changes are gathered
  bool changedInEdit_ = false;
};

}  // namespace dartlaunch
