#include "settings_editor/qt/qt_settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "gui/accessible_role.h"
#include "gui/maximize_refusal.h"
#include "gui/text_edge.h"
#include "gui/window_style.h"

namespace dartlaunch {
namespace {

QWidget* CreateControl(QWidget* dialog, const ControlLayout& layout) {
  const QString caption = QString::fromUtf8(layout.caption);
  QWidget* control = nullptr;
  switch (layout.kind) {
    case ControlKind::Label: control = new QLabel(caption, dialog); break;
    case ControlKind::Edit: control = new QLineEdit(caption, dialog); break;
    case ControlKind::CheckBox: control = new QCheckBox(caption, dialog); break;
    case ControlKind::Button: {
      auto* button = new QPushButton(caption, dialog);
      // No default button: Enter and Esc mean nothing to the dialog as a whole.
      button->setAutoDefault(false);
      button->setDefault(false);
      control = button;
      break;
    }
  }
  control->setObjectName(QLatin1String(layout.name));
  // What a screen reader calls it; the caption shown stays.
  control->setAccessibleName(QString::fromUtf8(AccessibleNameOf(layout.control)));
  return control;
}

void SetFieldColour(QLineEdit* edit, FieldColour colour) {
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Base, colour == FieldColour::Silver ? QtSettingsDialog::Silver()
                                                                 : QtSettingsDialog::WindowColour());
  edit->setPalette(palette);
}

}  // namespace

QColor QtSettingsDialog::WindowColour() {
  return QApplication::palette().color(QPalette::Active, QPalette::Base);
}
QColor QtSettingsDialog::Silver() { return QColor(0xC0, 0xC0, 0xC0); }

QtSettingsDialog::QtSettingsDialog(SettingsStore& store, FileDialogRunner& dialogs,
                                   const ProgramFiles& files,
                                   const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent), editor_(*this, store, dialogs) {
  gui::SetAccessibleWindowRole(staticMetaObject.className(), QAccessible::Dialog);
  setObjectName(QLatin1String(kDialogName));
  setWindowTitle(QLatin1String(kDialogTitle));
  // A fixed dialog border: title and close box only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(kDialogClientWidth, kDialogClientHeight);
  gui::ApplyButtonFaceColour(*this);
  gui::ApplyWindowFont(*this);

  form_ = new QWidget;
  form_->setObjectName(QStringLiteral("settingsForm"));
  form_->setFixedSize(kDialogClientWidth, kDialogClientHeight);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("settingsScrollArea"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The controls take the focus; Tab into a control out of view scrolls to it.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidget(form_);  // the form fills itself with the dialog's colour
  scroll_->setGeometry(rect());

  std::vector<QWidget*> tabOrder(kDialogLayout.size(), nullptr);
  for (const ControlLayout& layout : kDialogLayout) {
    QWidget* control = CreateControl(form_, layout);
    controls_[static_cast<std::size_t>(layout.control)] = control;
    if (layout.tabIndex >= 0) {
      tabOrder[static_cast<std::size_t>(layout.tabIndex)] = control;
    } else {
      control->setFocusPolicy(Qt::NoFocus);
    }
  }
  // The designed widths of captions fit the designed font; with a wider font
  // in use a caption grows to the right, so that its text is never cut off,
  // and what it would run into gives way.
  std::array<int, kDialogLayout.size()> captionWidths{};
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    captionWidths[i] = controls_[i]->sizeHint().width();
  }
  const auto rects = ArrangeControls(captionWidths);
  for (std::size_t i = 0; i < kDialogLayout.size(); ++i) {
    controls_[i]->setGeometry(rects[i].left, rects[i].top, rects[i].width, rects[i].height);
  }
  Edit(DialogControl::SettingsNameEdit)->setReadOnly(true);
  // Each label is its field's: assistive technology reports the field as
  // labelled by it. (No caption has a mnemonic, so no shortcut comes of it.)
  for (const ControlLayout& layout : kDialogLayout) {
    if (const std::optional<DialogControl> label = LabelOf(layout.control)) {
      static_cast<QLabel*>(Control(*label))->setBuddy(Control(layout.control));
    }
  }
  tabOrder.erase(std::remove(tabOrder.begin(), tabOrder.end(), nullptr), tabOrder.end());
  for (std::size_t i = 1; i < tabOrder.size(); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  // The rules follow every change of a check mark, by a click or by the program.
  connect(Box(DialogControl::ShowSettingsInTitleBox), &QCheckBox::toggled, this,
          &QtSettingsDialog::OnShowSettingsInTitleToggled);
  connect(Box(DialogControl::ShowDisplayNameBox), &QCheckBox::toggled, this,
          &QtSettingsDialog::OnShowDisplayNameToggled);
  connect(Box(DialogControl::DropDownListBox), &QCheckBox::toggled, this,
          &QtSettingsDialog::OnDropDownListToggled);
  // Initial states: all boxes unchecked, so the display name box and field
  // and the line count's label are disabled, both their fields silver.
  OnShowSettingsInTitleToggled();
  OnShowDisplayNameToggled();
  OnDropDownListToggled();

  const auto onClick = [this](DialogControl button, void (SettingsEditor::*action)()) {
    connect(static_cast<QPushButton*>(Control(button)), &QPushButton::clicked, this,
            [this, action] { (editor_.*action)(); });
  };
  onClick(DialogControl::BrowseSettingsFileButton, &SettingsEditor::BrowseForSettingsFile);
  onClick(DialogControl::BrowseEntryListButton, &SettingsEditor::BrowseForEntryList);
  onClick(DialogControl::BrowseAppButton, &SettingsEditor::BrowseForApp);
  onClick(DialogControl::BrowseShiftAppButton, &SettingsEditor::BrowseForShiftApp);
  onClick(DialogControl::BrowseEditorButton, &SettingsEditor::BrowseForEditor);
  onClick(DialogControl::OkButton, &SettingsEditor::Save);
  onClick(DialogControl::CancelButton, &SettingsEditor::Cancel);

  editor_.Start(files, arguments);
  FitToScreen();
  maximizeRefusal_ = new gui::MaximizeRefusal(*this);
}

void QtSettingsDialog::FitToScreen() {
  const QScreen* screen = this->screen();
  // Being restored from the compositor's maximizing: the size is its.
  if (screen == nullptr || (maximizeRefusal_ != nullptr && maximizeRefusal_->Active())) return;
  const QRect area = screen->availableGeometry();
  // Before the window manager has framed the window its frame is not known
  // (nothing); the next move, once it is, fits again.
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  const int frameWidth = frame.width() - client.width();
  const int frameHeight = frame.height() - client.height();
  QSize size(kDialogClientWidth, kDialogClientHeight);
  const int roomHeight = area.height() - frameHeight;
  if (size.height() > roomHeight) {
    size.setHeight(std::max(roomHeight, 100));
    // Room for the vertical scroll bar, so that no horizontal one is needed.
    size.rwidth() += scroll_->verticalScrollBar()->sizeHint().width();
  }
  size.setWidth(std::min(size.width(), std::max(area.width() - frameWidth, 100)));
  if (this->size() != size || minimumSize() != size || maximumSize() != size) setFixedSize(size);

  if (placedOnScreen_ || !isVisible() || frameHeight <= 0) return;
  placedOnScreen_ = true;
  // Opened where part of it (OK and Cancel at the bottom) would be off the
  // area: moved onto it as far as needed.
  const QRect placed = frameGeometry();
  const int left = std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width()));
  const int top = std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height()));
  if (left != placed.left() || top != placed.top()) move(left, top);
}

void QtSettingsDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitToScreen();
}

void QtSettingsDialog::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The frame becomes known once the window is framed; the screen may change.
  FitToScreen();
}

void QtSettingsDialog::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scroll_->setGeometry(rect());
}

void QtSettingsDialog::OnShowSettingsInTitleToggled() {
  Box(DialogControl::ShowDisplayNameBox)
      ->setEnabled(DisplayNameBoxEnabled(Box(DialogControl::ShowSettingsInTitleBox)->isChecked()));
}

void QtSettingsDialog::OnShowDisplayNameToggled() {
  const DisplayNameFieldState state =
      DisplayNameFieldFor(Box(DialogControl::ShowDisplayNameBox)->isChecked());
  QLineEdit* field = Edit(DialogControl::DisplayNameEdit);
  field->setEnabled(state.enabled);
  SetFieldColour(field, state.colour);
}

void QtSettingsDialog::OnDropDownListToggled() {
  const DropDownLinesState state = DropDownLinesFor(Box(DialogControl::DropDownListBox)->isChecked());
  Control(DialogControl::DropDownLinesLabel)->setEnabled(state.labelEnabled);
  SetFieldColour(Edit(DialogControl::DropDownLinesEdit), state.fieldColour);
}

QWidget* QtSettingsDialog::Control(DialogControl control) const {
  return controls_[static_cast<std::size_t>(control)];
}

QLineEdit* QtSettingsDialog::Edit(DialogControl control) const {
  return static_cast<QLineEdit*>(Control(control));
}

QCheckBox* QtSettingsDialog::Box(DialogControl control) const {
  return static_cast<QCheckBox*>(Control(control));
}

std::string QtSettingsDialog::Text(EditorField field) const {
  return gui::FromQString(Edit(ControlOf(field))->text());
}

void QtSettingsDialog::SetText(EditorField field, const std::string& text) {
  Edit(ControlOf(field))->setText(gui::ToQString(text));
}

bool QtSettingsDialog::Checked(EditorCheckBox box) const { return Box(ControlOf(box))->isChecked(); }

void QtSettingsDialog::SetChecked(EditorCheckBox box, bool checked) {
  Box(ControlOf(box))->setChecked(checked);
}

void QtSettingsDialog::MoveFrame(int left, int top) { gui::PlaceFrame(*this, left, top); }

void QtSettingsDialog::ShowError(const std::string& message, const std::string& description) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), gui::ToQString(message),
                  QMessageBox::Ok, this);
  if (!description.empty()) box.setAccessibleDescription(gui::ToQString(description));
  box.exec();
}

void QtSettingsDialog::EndProgram() { close(); }

void QtSettingsDialog::closeEvent(QCloseEvent* event) {
  // The close box ends the program like Cancel: nothing is written.
  event->accept();
  emit programEnded();
}

}  // namespace dartlaunch
