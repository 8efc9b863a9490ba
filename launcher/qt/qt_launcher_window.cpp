#include "launcher/qt/qt_launcher_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QItemDelegate>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <system_error>
#include <utility>

#include "gui/accessible_role.h"
#include "gui/drawn_ahead.h"
#include "gui/latin_key.h"
#include "gui/maximize_refusal.h"
#include "gui/text_edge.h"
#include "gui/window_style.h"
#include "gui/window_system.h"
#include "launcher/caption.h"
#include "launcher/completion.h"
#include "launcher/messages.h"
#include "launcher/qt/entry_list_model.h"
#include "launcher/qt/uniform_row_view.h"

namespace dartlaunch {
namespace {

// The key codes the key table knows keys by.
int VirtualKeyOf(const QKeyEvent& event) {
  const int qtKey = event.key();
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) return kKeyEnter;
  if (qtKey == Qt::Key_Escape) return kKeyEscape;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;  // same codes, 65..90
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return qtKey;  // same codes, 48..57
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  // A letter of a layout without Latin letters (Russian, Greek, ...): with
  // Ctrl, the key is read as in a Latin layout, so that Ctrl+D and Ctrl+I are
  // on the same keys as everywhere else, as in other desktop programs.
  if (event.modifiers().testFlag(Qt::ControlModifier)) {
    if (const char letter = gui::LatinLetterOfKey(event.nativeScanCode())) return letter;
  }
  return 0;
}

Modifiers ModifiersOf(Qt::KeyboardModifiers held) {
  return {held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier),
          held.testFlag(Qt::AltModifier)};
}

// The character a key press types, as the key-press handler sees it: Esc is
// a character; Alt combinations type nothing (they belong to the window's
// menu keys); 0 when the key types nothing.
char32_t CharacterOf(const QKeyEvent& event) {
  if (event.key() == Qt::Key_Escape) return kCharEscape;
  if (event.modifiers().testFlag(Qt::AltModifier)) return 0;
  const QString text = event.text();
  if (text.isEmpty()) return 0;
  const QList<uint> codes = text.toUcs4();
  return codes.isEmpty() ? 0 : static_cast<char32_t>(codes.front());
}

// True when the key press puts printable text into the field.
bool TypesText(const QKeyEvent& event) {
  const QString text = event.text();
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  return first.isPrint() || first.isHighSurrogate();
}

// Makes `window`'s native window now. QWidget::winId() also marks it a native
// widget, on which Qt makes the other children of its parent native windows
// too (the combo box and its field: more X windows to map and draw at every
// show); siblings are left as they are while it is made.
void MakeNativeWindow(QWidget& window) {
  const bool kept = QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
  window.winId();
  QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, kept);
}

// F4, Alt+Down and Alt+Up drop the list down when it is up and close it
// when it is down, as a drop-down combo box's keys do.
bool TogglesList(const QKeyEvent& event) {
  const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  if (event.key() == Qt::Key_F4) return held == Qt::NoModifier;
  return (event.key() == Qt::Key_Down || event.key() == Qt::Key_Up) && held == Qt::AltModifier;
}

bool IsListNavigation(int qtKey) {
  return qtKey == Qt::Key_Up || qtKey == Qt::Key_Down || qtKey == Qt::Key_PageUp ||
         qtKey == Qt::Key_PageDown;
}

}  // namespace

QtLauncherWindow::QtLauncherWindow(const LauncherServices& services, ProgramFiles files,
                           std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  gui::SetAccessibleWindowRole(staticMetaObject.className(), QAccessible::Window);
  setObjectName(QStringLiteral("launcherWindow"));
  setWindowTitle(gui::ToQString(kLauncherCaption));
  gui::ApplyWindowFont(*this);
  gui::ApplyButtonFaceColour(*this);

  combo_ = new QComboBox(this);
  combo_->setObjectName(QStringLiteral("entryCombo"));
  combo_->setEditable(true);
  // Completion is done here, over the entry list itself.
  combo_->setCompleter(nullptr);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMaxVisibleItems(5);
  // Sizing by contents would measure every name.
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  model_ = new EntryListModel(this);
  combo_->setModel(model_);
  // A list view would lay out every row (seconds for tens of millions of
  // names, each time a window is made); this view only does arithmetic. Its
  // rows are drawn as the combo box's own list draws them.
  auto* view = new UniformRowView(combo_);
  combo_->setView(view);
  view->setItemDelegate(new QItemDelegate(view));
  // The dropped-down list is a window that takes neither the keyboard nor
  // the focus. As a popup it would grab the keyboard and become the focused
  // window, and an input method keeps its state per window: composing would
  // stop in the middle of a word as soon as the list dropped down. So keys,
  // and the input method with them, stay with the field; the list follows
  // what the field does, and the mouse still chooses from it.
  QWidget* listWindow = combo_->view()->window();
  Qt::WindowFlags listFlags = Qt::ToolTip | Qt::FramelessWindowHint;
  // Qt's X11 back end keeps a tool tip window above the others by adding
  // this hint to the flags it gives the native window, then takes the hint
  // for a change of the flags and, at the first show, destroys the native
  // window made ahead (PrepareForTyping) to make it again: at the first
  // keystroke. Given from the start it changes nothing else.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) listFlags |= Qt::WindowStaysOnTopHint;
  listWindow->setWindowFlags(listFlags);
  listWindow->setAttribute(Qt::WA_ShowWithoutActivating);
  listWindow->installEventFilter(this);
  listWindow_ = listWindow;
  combo_->setCurrentIndex(-1);
  // What a screen reader calls the field and the list; the list also tells
  // how many names it holds (ShowEntries).
  combo_->setAccessibleName(gui::ToQString(EntryFieldAccessibleName()));
  combo_->lineEdit()->setAccessibleName(gui::ToQString(EntryFieldAccessibleName()));
  combo_->view()->setAccessibleName(gui::ToQString(EntryListAccessibleName()));
  combo_->view()->setAccessibleDescription(gui::ToQString(EntryCountDescription(0)));
  combo_->setGeometry(0, 0, 173, std::max(20, combo_->sizeHint().height()));
  combo_->installEventFilter(this);
  combo_->view()->installEventFilter(this);
  combo_->lineEdit()->installEventFilter(this);
  connect(combo_->lineEdit(), &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
  combo_->setFocus();

  outerWidth_ = 173;
  FitOuterSize();
  maximizeRefusal_ = new gui::MaximizeRefusal(*this);

  grabWatch_ = new QTimer(this);
  grabWatch_->setInterval(100);
  connect(grabWatch_, &QTimer::timeout, this, [this] { WatchGrabbedFocus(); });

  launcher_ = std::make_unique<Launcher>(services, static_cast<LauncherWindow&>(*this),
                                         std::move(files), std::move(arguments));
  launcher_->Start();
}

QtLauncherWindow::~QtLauncherWindow() {
  if (indexThread_.joinable()) indexThread_.join();
  // The list lets go of the names before the launcher releases them.
  fillingList_ = true;
  closed_ = true;
  model_->SetEntries(nullptr);
}

// --- LauncherWindow ------------------------------------------------------------

void QtLauncherWindow::ApplyGeometry(const WindowGeometry& geometry) {
  outerWidth_ = geometry.width;
  applied_ = geometry;
  FitOuterSize();
  gui::PlaceFrame(*this, geometry.left, geometry.top);
}

WindowGeometry QtLauncherWindow::CurrentGeometry() const {
  // The window has a fixed size, so its outer width is the one it was given;
  // measuring the frame again would drift by a pixel or two at fractional
  // scales, where the frame's margins are rounded.
  if (gui::IsNativeWayland()) {
    // A Wayland client is not told where its window is: the stored position
    // stays as it was.
    return {outerWidth_, applied_.top, applied_.left};
  }
  const QRect frame = frameGeometry();
  return {outerWidth_, frame.y(), frame.x()};
}

void QtLauncherWindow::SetDropDownCount(int lines) { combo_->setMaxVisibleItems(std::max(1, lines)); }

void QtLauncherWindow::SetCaption(const std::string& caption) {
  setWindowTitle(gui::ToQString(caption));
}

void QtLauncherWindow::ShowEntries(const EntryList* entries) {
  // Filling or emptying the list is no change of the field's text.
  fillingList_ = true;
  const QString text = combo_->lineEdit()->text();
  model_->SetEntries(entries);
  combo_->view()->setAccessibleDescription(gui::ToQString(EntryCountDescription(model_->rowCount())));
  combo_->setCurrentIndex(-1);
  combo_->lineEdit()->setText(text);
  fillingList_ = false;
}

void QtLauncherWindow::HookDeactivation() {
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            // A window kept hidden for later (a resident launcher's next one,
            // neither shown nor closed yet) has nothing to close.
            if (state == Qt::ApplicationActive) return;
            // Closing releases the files once per request, whatever holds
            // the focus meanwhile.
            if (closed_) {
              launcher_->OnDeactivated();
            } else if (isVisible()) {
              OnActivationLost();
            }
          });
}

void QtLauncherWindow::SetAutoDropDown(bool on) { autoDropDown_ = on; }

std::string QtLauncherWindow::FieldText() const {
  return gui::FromQString(combo_->lineEdit()->text());
}

void QtLauncherWindow::RequestClose() {
  if (closed_) {
    // The window system ignores closing a closed window; the close handling
    // still runs once per request (it releases nothing twice).
    launcher_->OnClose();
    return;
  }
  if (PopupShown()) combo_->hidePopup();
  close();
}

// --- events --------------------------------------------------------------------

void QtLauncherWindow::closeEvent(QCloseEvent* event) {
  closed_ = true;
  launcher_->OnClose();
  event->accept();
}

void QtLauncherWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow() || !isVisible() || closed_) return;
  if (ActivationStayedWithUs()) return;
  OnActivationLost();
}

void QtLauncherWindow::OnActivationLost() {
  if (gui::KeyboardFocusHolder() == gui::FocusHolder::kThisProgram) {
    // The window manager grabbed the keyboard to move or resize the window
    // or for its window menu. Qt reports no second loss of activation when
    // the focus then moves on to another window, so where it is is asked
    // again until the grab ends.
    if (!grabWatch_->isActive()) grabWatch_->start();
    return;
  }
  grabWatch_->stop();
  launcher_->OnDeactivated();
}

void QtLauncherWindow::WatchGrabbedFocus() {
  if (closed_ || !isVisible() || QGuiApplication::applicationState() == Qt::ApplicationActive) {
    grabWatch_->stop();
    return;
  }
  if (gui::KeyboardFocusHolder() == gui::FocusHolder::kThisProgram) return;
  grabWatch_->stop();
  launcher_->OnDeactivated();
}

bool QtLauncherWindow::ActivationStayedWithUs() const {
  if (QApplication::activePopupWidget() != nullptr) return true;
  for (const QWidget* w = QApplication::activeWindow(); w != nullptr; w = w->parentWidget()) {
    if (w == this) return true;
  }
  return false;
}

void QtLauncherWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The window manager's frame becomes known once the window is mapped.
  FitOuterSize();
}

void QtLauncherWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitOuterSize();
}

void QtLauncherWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!frameKnown_ && !expectedFrame_.isNull() && testAttribute(Qt::WA_Mapped) && Frame().isNull()) {
    // On screen (not drawn ahead while hidden) without the frame expected of
    // the window manager that framed the last window: it has gone since. The
    // window takes its whole outer size, as it would have without ever
    // having had one.
    ExpectFrame(QMargins());
  }
  if (lookupsScheduled_) return;
  lookupsScheduled_ = true;
  // The name index of a long list, the popup's native window and its first
  // drawing each take a noticeable moment the first time: do them once the
  // window is on screen, before the user has typed, rather than delaying the
  // window. One step per turn of the event loop: a key typed as the window
  // appears waits for the step under way, not for all of them (what it needs
  // of a step not yet taken, dropping the list down does itself).
  QTimer::singleShot(0, this, [this] { PrepareStepByStep(); });
}

void QtLauncherWindow::StartIndexBeforeLookups() {
  // A key may come before the first step: without the index's thread, its
  // lookup would build the index itself.
  if (prepared_ == Preparation::kNothing && lookupsScheduled_) PrepareNextStep();
}

void QtLauncherWindow::PrepareStepByStep() {
  if (PrepareNextStep()) QTimer::singleShot(0, this, [this] { PrepareStepByStep(); });
}

void QtLauncherWindow::PrepareForShowing() {
  winId();
  if (QBackingStore* store = backingStore()) store->resize(size());
  if (!drawnAhead_) drawnAhead_ = std::make_unique<gui::DrawnAhead>(*this);
  drawnAhead_->Draw();
}

void QtLauncherWindow::ExpectFrame(QMargins frame) {
  expectedFrame_ = frame;
  FitOuterSize();
}

QMargins QtLauncherWindow::Frame() const {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

void QtLauncherWindow::PrepareForTyping() {
  lookupsScheduled_ = true;
  while (PrepareNextStep()) {
  }
}

bool QtLauncherWindow::PrepareNextStep() {
  if (closed_) return false;
  QAbstractItemView* view = combo_->view();
  switch (prepared_) {
    case Preparation::kNothing:
      prepared_ = Preparation::kIndex;
      // The name index is built on a thread of its own (150-250 ms at a
      // million lines, seconds for a list of gigabytes); keys typed meanwhile
      // are completed from the lines themselves.
      if (launcher_->Entries() != nullptr) {
        try {
          indexThread_ = EntryList::PrepareLookupsOnThread(launcher_->SharedEntries());
        } catch (const std::system_error&) {
          // Without a thread the first lookup builds the index.
        }
      }
      return true;
    case Preparation::kIndex:
      prepared_ = Preparation::kListWindow;
      // A list already dropped down has both.
      if (!view->window()->isVisible()) {
        view->doItemsLayout();
        MakeNativeWindow(*view->window());
      }
      return true;
    case Preparation::kListWindow:
      prepared_ = Preparation::kDone;
      PrepareDropDownDrawing();
      return false;
    case Preparation::kDone:
      return false;
  }
  return false;
}

void QtLauncherWindow::PrepareDropDownDrawing() {
  QAbstractItemView* view = combo_->view();
  QWidget* popup = view->window();
  if (popup->isVisible()) return;
  // The size the list drops down at: its rows, all of one height, plus the
  // popup's frame and margins around the view.
  if (popup->layout() != nullptr) popup->layout()->activate();
  const int rows = std::min(combo_->maxVisibleItems(), model_->rowCount());
  if (rows <= 0) return;
  const int height = rows * view->sizeHintForRow(0) + (popup->height() - view->height());
  // As wide as the field, which fills the window's client area. (The field
  // is sized by the window's resize event, which a hidden window has only
  // at its show: until then the field's own width is stale.)
  popup->resize(width(), height);
  // Drawing it once, into its own back buffer while it is hidden, fills the
  // style's caches for the scroll bar and the glyph cache for the list's
  // font, and has the memory of that buffer allocated and touched: the first
  // drop-down would otherwise do all that (a few milliseconds of the first
  // keystroke). The buffer is drawn again in full when the list drops down.
  QBackingStore* store = popup->backingStore();
  QPaintDevice* device = nullptr;
  if (store != nullptr) {
    store->resize(popup->size());
    store->beginPaint(QRect(QPoint(0, 0), popup->size()));
    device = store->paintDevice();
  }
  if (device != nullptr) {
    popup->render(device);
  } else {
    QImage canvas(popup->size(), QImage::Format_ARGB32_Premultiplied);
    popup->render(&canvas);
  }
  if (store != nullptr) store->endPaint();
}

void QtLauncherWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The field fills the window's client area, whatever height the frame
  // leaves it (a window manager's frame is not scaled with the program).
  combo_->setGeometry(0, 0, width(), height());
}

void QtLauncherWindow::FitOuterSize() {
  // Being restored from the compositor's maximizing: the size is its.
  if (maximizeRefusal_ != nullptr && maximizeRefusal_->Active()) return;
  QMargins frame = Frame();
  if (!frame.isNull()) frameKnown_ = true;
  if (!frameKnown_) frame = expectedFrame_;
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  // A tall frame (a client-side title bar on Wayland, a scaled-down frame at
  // a high scale) may leave less than the field needs: the field keeps its
  // full height and the window grows instead.
  const int fieldHeight = std::max(20, combo_->sizeHint().height());
  const QSize wanted(std::max(1, outerWidth_ - frameWidth),
                     std::max(fieldHeight, kOuterHeight - frameHeight));
  if (minimumSize() != wanted || maximumSize() != wanted || size() != wanted) setFixedSize(wanted);
}

// --- keys ----------------------------------------------------------------------

bool QtLauncherWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == listWindow_) {
    // However the list drops down (typing, F4, the button), its place is
    // set by then and the window not yet mapped.
    if (event->type() == QEvent::Show) PlaceDropDown();
    return QWidget::eventFilter(watched, event);
  }
  if (watched == combo_->lineEdit()) {
    // On activation the text field drops its selection later on, unless it
    // has the focus, which the dropped-down list holds. Keys typed right
    // after the window came up would then lose the completed part's
    // selection, and the next letter would be appended instead of replacing
    // it. The field only needs repainting in the active colours.
    if (event->type() == QEvent::WindowActivate) {
      combo_->lineEdit()->update();
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  const bool inPopup = watched == combo_->view();
  if (watched != combo_ && !inPopup) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // The list takes no grab, so a press on the drop button while it is
      // down reaches the combo box, which would only drop it down again: the
      // button closes it instead, as a second press on it does elsewhere.
      if (watched == combo_ && PopupShown()) {
        combo_->hidePopup();
        return true;
      }
      return QWidget::eventFilter(watched, event);
    case QEvent::ShortcutOverride: {
      // The dropped-down list would take Enter as choosing its highlighted
      // row and Esc as closing itself, before the key press is delivered.
      // Claiming them here sends both on to the key table.
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (inPopup && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        event->accept();
        return true;
      }
      return false;
    }
    case QEvent::KeyPress:
      return HandleKey(static_cast<QKeyEvent*>(event), inPopup);
    case QEvent::InputMethod:
      return HandleInputMethod(static_cast<QInputMethodEvent*>(event), inPopup);
    default:
      return QWidget::eventFilter(watched, event);
  }
}

bool QtLauncherWindow::HandleKey(QKeyEvent* event, bool inPopup) {
  // A closed window serves no more keys.
  if (closed_) return true;
  StartIndexBeforeLookups();
  const Modifiers modifiers = ModifiersOf(event->modifiers());

  int key = VirtualKeyOf(*event);
  if (key != 0) {
    launcher_->OnKeyDown(key, modifiers);
    if (key == 0 || closed_) return true;
  }

  char32_t character = CharacterOf(*event);
  if (character != 0) {
    launcher_->OnCharacter(character, modifiers.ctrl);
    if (character == 0 || closed_) return true;
  }

  if (TypesText(*event)) {
    // Alt combinations belong to the window's menu keys and type nothing.
    if (modifiers.alt) return true;
    if (autoDropDown_ && !PopupShown()) DropDown();
    EditField(event, true);
    return true;
  }
  if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) {
    EditField(event, false);
    return true;
  }
  if (TogglesList(*event)) {
    if (PopupShown()) {
      combo_->hidePopup();
    } else {
      DropDown();
    }
    return true;
  }
  if (inPopup || PopupShown()) {
    if (IsListNavigation(event->key())) {
      NavigateList(event);
      return true;
    }
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
        event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
      EditField(event, false);
      return true;
    }
  }
  return false;  // the list's own handling
}

bool QtLauncherWindow::HandleInputMethod(QInputMethodEvent* event, bool inPopup) {
  if (closed_) return true;
  StartIndexBeforeLookups();
  if (event->commitString().isEmpty()) {
    // Pre-edit only: the field shows the composition; nothing is searched.
    if (!inPopup) return false;
    EditField(event, false);
    return true;
  }
  if (autoDropDown_ && !PopupShown()) DropDown();
  EditField(event, true);
  return true;
}

void QtLauncherWindow::EditField(QEvent* event, bool complete) {
  ++editDepth_;
  QCoreApplication::sendEvent(combo_->lineEdit(), event);
  if (complete) CompleteField();
  --editDepth_;
  if (editDepth_ == 0 && changedInEdit_) {
    changedInEdit_ = false;
    if (!closed_) launcher_->OnTextChanged();
  }
}

void QtLauncherWindow::CompleteField() {
  QLineEdit* field = combo_->lineEdit();
  const QString typed = field->text();
  const EntryList* entries = model_->Entries();
  if (entries == nullptr || typed.isEmpty() || field->hasSelectedText() ||
      field->cursorPosition() != typed.size()) {
    return;
  }
  const auto completion = CompleteName(*entries, gui::FromQString(typed));
  QAbstractItemView* view = combo_->view();
  if (!completion) {
    view->setCurrentIndex(QModelIndex());
    return;
  }
  const QString rest = gui::ToQString(completion->rest);
  if (!rest.isEmpty()) {
    field->setText(typed + rest);
    field->setSelection(static_cast<int>(typed.size()), static_cast<int>(rest.size()));
  }
  const QModelIndex row = model_->index(static_cast<int>(completion->index));
  view->setCurrentIndex(row);
  view->scrollTo(row, QAbstractItemView::PositionAtTop);
}

void QtLauncherWindow::NavigateList(QKeyEvent* event) {
  QAbstractItemView* view = combo_->view();
  // Straight to the view's own handling; its filters (this one) are passed by.
  static_cast<QObject*>(view)->event(event);
  const QModelIndex row = view->currentIndex();
  if (!row.isValid()) return;
  QLineEdit* field = combo_->lineEdit();
  field->setText(row.data(Qt::EditRole).toString());
  field->selectAll();
}

void QtLauncherWindow::DropDown() {
  // The field keeps its text and the list shows from the current row on.
  const QString text = combo_->lineEdit()->text();
  const int cursor = combo_->lineEdit()->cursorPosition();
  combo_->showPopup();
  if (combo_->lineEdit()->text() != text) {
    combo_->lineEdit()->setText(text);
    combo_->lineEdit()->setCursorPosition(cursor);
  }
}

void QtLauncherWindow::PlaceDropDown() {
  if (windowHandle() == nullptr) return;
  const QPoint error = gui::PlacementError(*windowHandle());
  if (error.isNull()) return;
  QWidget* list = listWindow_;
  const QRect field(combo_->mapToGlobal(QPoint(0, 0)) + error, combo_->size());
  const QScreen* screen = QGuiApplication::screenAt(field.center());
  const QRect area = (screen != nullptr ? screen : this->screen())->availableGeometry();
  QPoint place(field.left(), field.bottom() + 1);
  if (place.y() + list->height() > area.bottom() + 1 && field.top() - list->height() >= area.top()) {
    place.setY(field.top() - list->height());
  }
  list->move(place);
}

bool QtLauncherWindow::PopupShown() const { return combo_->view()->isVisible(); }

void QtLauncherWindow::OnTextChanged() {
  if (fillingList_) return;
  if (editDepth_ > 0) {
    changedInEdit_ = true;
    return;
  }
  if (!closed_) launcher_->OnTextChanged();
}

}  // namespace dartlaunch
