// The launcher window: a one-line window holding the editable drop-down list of
// entry names, driven by a Launcher. Creating the window runs start-up; check
// EndRequested() before showing it.
//
// Auto-complete: a typed character (or text committed by an input method;
// nothing happens during pre-edit) drops the list down while automatic
// drop-down is on, and when a name starts with the text ignoring case the
// field shows the text followed by the rest of that name, selected, and that
// row becomes the list's current one. Backspace and Delete edit without
// completing. Up and Down in the dropped-down list put the row's name into the
// field. Every change of the field's text is one Launcher::OnTextChanged.
//
// With the list down, keys go through the same handlers as with the list up.
// The window closes when another program becomes active (once start-up hooked
// that) or when the window loses activation to another program's window; its
// own drop-down list and message boxes do not count, nor does the window
// manager moving or resizing the window or showing its window menu: where the
// window system tells where the keyboard focus is (X11), the window closes
// only once the focus is on another window.
#pragma once

#include <QMargins>
#include <QWidget>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/launcher_services.h"

class QComboBox;
class QTimer;
class QKeyEvent;
class QInputMethodEvent;

namespace dartlaunch {
namespace gui {
class DrawnAhead;
class MaximizeRefusal;
}

class EntryListModel;

class QtLauncherWindow : public QWidget, private LauncherWindow {
  Q_OBJECT

 public:
  // The outer height of the window, frame included, unless the frame leaves
  // the field less than its own height.
  static constexpr int kOuterHeight = 47;

  // Builds the window and runs start-up (Launcher::Start) with the given
  // services, which must outlive the window. `files`: the launcher's own
  // path and the folder of its files; `arguments` exclude the program name.
  QtLauncherWindow(const LauncherServices& services, ProgramFiles files,
               std::vector<std::string> arguments, QWidget* parent = nullptr);
  ~QtLauncherWindow() override;

  // What the first keystroke would otherwise wait for: the entry list's name
  // index (on a thread of its own), the drop-down list's native window and a
  // first drawing of it (its layout costs nothing at any length). Runs by itself once the
  // window has first been painted, a step at a time; a window built ahead of
  // time and kept hidden calls it beforehand. Each step runs once.
  void PrepareForTyping();

  // For a window built ahead of time and kept hidden: its native window and
  // its back buffer (on X11 shared memory the server is asked for, a round
  // trip) made now, at the size it shows at, so that its first painting
  // after show() waits for neither; on X11 the window is also drawn now,
  // and that drawing put up as soon as the server maps the window
  // (gui::DrawnAhead). Call once the window is as it will show.
  void PrepareForShowing();

  // The window manager's frame around this program's last window, for a
  // window built hidden: it has no frame until it is mapped, so it would be
  // mapped at its whole outer size, then framed and shrunk by the frame
  // (drawn twice, its back buffer made twice). Sized for the expected frame
  // until its own is known, it is mapped at the size it keeps. Shown and
  // painted without any frame (the window manager gone meanwhile), it takes
  // its whole outer size.
  void ExpectFrame(QMargins frame);
  // The frame around the window as the window system has it now (none
  // before it is mapped, none without a window manager).
  QMargins Frame() const;

  // Hands over the thread that builds the entry list's index, when this
  // window started it (otherwise a thread that is not joinable), to an owner
  // that outlives the window and joins it later: the window's destruction
  // then never waits for the index of a long list.
  std::thread TakeIndexThread() { return std::move(indexThread_); }

  // Start-up asked the program to end: do not show the window.
  bool EndRequested() const { return launcher_->EndRequested(); }
  const Launcher& launcher() const { return *launcher_; }
  QComboBox* comboBox() const { return combo_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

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

  // A key pressed in the list or in its dropped-down view; true when handled.
  bool HandleKey(QKeyEvent* event, bool inPopup);
  bool HandleInputMethod(QInputMethodEvent* event, bool inPopup);
  // Hands `event` to the text field, then completes when `complete`; one
  // OnTextChanged for whatever the text became.
  void EditField(QEvent* event, bool complete);
  void CompleteField();
  // Up/Down and paging in the dropped-down view: the row's name goes into the field.
  void NavigateList(QKeyEvent* event);
  void DropDown();
  // Where the window system has the window elsewhere than Qt believes (weston's
  // Xwayland), moves the shown list to just below the field, or above it
  // where the screen ends below.
  void PlaceDropDown();
  // Sizes the hidden drop-down list as it will drop down and draws it once
  // off screen, so that the first drop-down finds the drawing caches filled.
  void PrepareDropDownDrawing();
  // The steps of PrepareForTyping, in order.
  enum class Preparation { kNothing, kIndex, kListWindow, kDone };
  // Takes the next step of PrepareForTyping; true while steps remain.
  bool PrepareNextStep();
  // The next step, and another turn of the event loop for each one after it.
  void PrepareStepByStep();
  // Takes the first step (the index's thread) when it is due and not taken.
  void StartIndexBeforeLookups();
  bool PopupShown() const;
  void OnTextChanged();
  // Client size for the stored outer width and the fixed outer height, with
  // the frame the window manager draws now.
  void FitOuterSize();
  // True when activation went to one of this program's own windows that
  // belong to the launcher (its list, its message boxes).
  bool ActivationStayedWithUs() const;
  // This program lost activation: closes, unless the keyboard focus is still
  // on one of its windows (a window manager's grab), which is then watched
  // until it comes back or goes elsewhere.
  void OnActivationLost();
  void WatchGrabbedFocus();

  QComboBox* combo_ = nullptr;
  QWidget* listWindow_ = nullptr;  // the window the list drops down in
  EntryListModel* model_ = nullptr;
  std::unique_ptr<Launcher> launcher_;

  int outerWidth_ = 200;
  QMargins expectedFrame_;   // ExpectFrame's, taken while frameKnown_ is false
  bool frameKnown_ = false;  // the window system has given the window its frame
  WindowGeometry applied_;   // as read from the settings file
  bool autoDropDown_ = true;
  bool closed_ = false;
  bool lookupsScheduled_ = false;    // PrepareForTyping is due (after the first paint) or done
  Preparation prepared_ = Preparation::kNothing;  // the steps of PrepareForTyping taken
  std::thread indexThread_;         // building it
  int editDepth_ = 0;        // inside EditField: changes are gathered
  bool changedInEdit_ = false;
  bool fillingList_ = false; // the list is being filled or emptied: no change
  QTimer* grabWatch_ = nullptr;  // runs while a grab holds activation away
  gui::MaximizeRefusal* maximizeRefusal_ = nullptr;
  std::unique_ptr<gui::DrawnAhead> drawnAhead_;  // PrepareForShowing's drawing
};

}  // namespace dartlaunch
