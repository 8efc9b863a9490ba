/*
 * Builds a dialog of fixed size from hand-placed Qt controls and adapts it to the EditorView
 * interface. Button clicks go straight to editor_, which reads and changes the controls through
 * the view methods, so control passes from the form to the editor and back. Texts are converted
 * between QString and byte strings at that border. Check marks take a second path: their toggled
 * signals run the enable and colour rules, whoever set the mark. The controls and the signal
 * connections must exist before FormCreate runs, and each way of closing ends in closeEvent, which
 * emits programEnded.
 */
#include "settings_editor/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <iterator>

#include "gui/text_edge.h"
#include "gui/window_style.h"

namespace dartlaunch {
namespace {

// Creates a control as a child of `form`, which therefore deletes it; callers keep plain pointers.
// The geometry is in pixels relative to the form's client area, and no layout changes it later.
template <typename Control>
Control* Place(QWidget* form, const char* name, const QString& text, int left, int top, int width,
               int height) {
  auto* control = new Control(text, form);
  control->setObjectName(QLatin1String(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// The designed widths of captions fit the designed font; with a wider font in
// use a caption grows to the right, so that its text is never cut off (as a
// self-sizing label does). Position and height stay as designed.
template <typename Control>
Control* PlaceCaption(QWidget* form, const char* name, const QString& text, int left, int top,
                      int width, int height) {
  auto* control = Place<Control>(form, name, text, left, top, width, height);
  // The hint depends on the font the control has now, so the form's font must be set before
  // captions are placed. A caption designed 55 wide with a hint of 70 becomes 70 wide; with a hint
  // of 50 it stays at 55.
  const int needed = control->sizeHint().width();
  if (needed > width) control->resize(needed, height);
  return control;
}

QPushButton* PlaceButton(QWidget* form, const char* name, const QString& text, int left, int top,
                         int width, int height) {
  auto* button = Place<QPushButton>(form, name, text, left, top, width, height);
  // No default button: Enter and Esc mean nothing to the dialog as a whole.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

void SetFieldColour(QLineEdit* edit, FieldColour colour) {
  QPalette palette = edit->palette();
  // Without a colour group this sets Base for active, inactive and disabled alike, so a disabled
  // field shows the colour too. The other palette roles stay as they were.
  palette.setColor(QPalette::Base,
                   colour == FieldColour::Silver ? TForm1::Silver() : TForm1::WindowColour());
  edit->setPalette(palette);
}

}  // namespace

// Read from the application's palette at each call, not from an edit field's own, which
// SetFieldColour may already have turned silver.
QColor TForm1::WindowColour() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }
QColor TForm1::Silver() { return QColor(0xC0, 0xC0, 0xC0); }

// editor_ receives *this before any control pointer is set, so the view methods must not be used
// until the controls below have been created.
TForm1::TForm1(SettingsStore& store, FileDialogRunner& dialogs, const std::string& executablePath,
               const std::vector<std::string>& arguments, QWidget* parent)
    : QWidget(parent), editor_(*this, store, dialogs) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("DartLaunchOpt"));
  // A fixed dialog border: title and close box only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The controls have absolute positions, so the client area must hold them all: Button7, for
  // example, ends at 200 + 75 = 275 across and 408 + 25 = 433 down.
  setFixedSize(328, 446);
  gui::ApplyButtonFaceColour(*this);
  gui::ApplyWindowFont(*this);

  const QString dots = QStringLiteral("...");
  const QString quotedMacro = QStringLiteral("\"%P\"");
  Label1 = PlaceCaption<QLabel>(this, "Label1", QStringLiteral("INIファイル"), 16, 16, 55, 12);
  Edit1 = Place<QLineEdit>(this, "Edit1", QString(), 96, 16, 137, 20);
  // Blocks typing only; SetText can still change the field.
  Edit1->setReadOnly(true);
  // Starts one pixel before Edit1 ends (96 + 137 = 233) and lies on top of it, because a sibling
  // created later is stacked higher.
  Button1 = PlaceButton(this, "Button1", dots, 232, 16, 20, 20);
  Label2 = PlaceCaption<QLabel>(this, "Label2", QStringLiteral("DATファイル"), 16, 40, 64, 12);
  Edit2 = Place<QLineEdit>(this, "Edit2", QString(), 96, 40, 137, 20);
  Button2 = PlaceButton(this, "Button2", dots, 232, 40, 20, 20);
  Label6 = PlaceCaption<QLabel>(this, "Label6", QStringLiteral("横幅"), 16, 64, 24, 12);
  Edit6 = Place<QLineEdit>(this, "Edit6", QString(), 96, 64, 81, 20);
  Label3 = PlaceCaption<QLabel>(this, "Label3", QStringLiteral("開くアプリ（マクロも一緒に書く）"), 16,
                         104, 157, 12);
  Edit3 = Place<QLineEdit>(this, "Edit3", quotedMacro, 48, 120, 241, 20);
  Button3 = PlaceButton(this, "Button3", dots, 288, 120, 20, 20);
  Label4 = PlaceCaption<QLabel>(this, "Label4",
                         QStringLiteral("Shift+Enter時のアプリ（マクロも一緒に書く）"), 16, 152,
                         219, 12);
  Edit4 = Place<QLineEdit>(this, "Edit4", quotedMacro, 48, 168, 241, 20);
  Button4 = PlaceButton(this, "Button4", dots, 288, 168, 20, 20);
  Label5 = PlaceCaption<QLabel>(this, "Label5", QStringLiteral("設定ファイルを開くエディタ"), 16, 200,
                         134, 12);
  Edit5 = Place<QLineEdit>(this, "Edit5", QString(), 48, 216, 241, 20);
  Button5 = PlaceButton(this, "Button5", dots, 288, 216, 20, 20);
  CheckBox1 = PlaceCaption<QCheckBox>(this, "CheckBox1", QStringLiteral("INIファイルをタイトルバーに表示"),
                               16, 256, 193, 17);
  CheckBox3 = PlaceCaption<QCheckBox>(this, "CheckBox3", QStringLiteral("名前で表示"), 40, 280, 89, 17);
  Edit7 = Place<QLineEdit>(this, "Edit7", QString(), 128, 280, 121, 20);
  CheckBox2 = PlaceCaption<QCheckBox>(this, "CheckBox2", QStringLiteral("選択内容をタイトルバーに表示"),
                               16, 312, 185, 17);
  CheckBox4 = PlaceCaption<QCheckBox>(this, "CheckBox4",
                               QStringLiteral("コンボボックスをドロップダウンする"), 16, 344, 201,
                               17);
  Label7 = PlaceCaption<QLabel>(this, "Label7", QStringLiteral("ドロップダウンの行数"), 48, 368, 106, 12);
  Edit8 = Place<QLineEdit>(this, "Edit8", QString(), 168, 368, 105, 20);
  Button6 = PlaceButton(this, "Button6", QStringLiteral("OK"), 48, 408, 75, 25);
  Button7 = PlaceButton(this, "Button7", QStringLiteral("キャンセル"), 200, 408, 75, 25);

  // Tab order; labels take no focus.
  QWidget* const tabOrder[] = {Edit1,   Button1,   Edit2,     Button2, Edit6,
                                     Edit3,   Button3,   Edit4,     Button4, Edit5,
                                     Button5, CheckBox1, CheckBox3, Edit7,   CheckBox2,
                                     Button6, Button7,   CheckBox4, Edit8};
  // Each call links one neighbouring pair, so the calls must run from front to back to form a
  // single chain. The chain differs from the order on screen: CheckBox4 and Edit8 come after OK
  // and Cancel.
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
    setTabOrder(tabOrder[i - 1], tabOrder[i]);
  }

  // The rules follow every change of a check mark, by a click or by the program.
  connect(CheckBox1, &QCheckBox::toggled, this, &TForm1::CheckBox1Click);
  // The slot ignores the signal's bool and reads the box itself, which is why it can also be
  // called directly below. CheckBox2 has no dependent control and so no connection.
  connect(CheckBox3, &QCheckBox::toggled, this, &TForm1::CheckBox3Click);
  connect(CheckBox4, &QCheckBox::toggled, this, &TForm1::CheckBox4Click);
  // Initial states: all boxes unchecked, so CheckBox3, Edit7 and Label7 are
  // disabled, Edit7 and Edit8 silver.
  CheckBox1Click();
  // These direct calls are needed because a new box is already unchecked and has emitted no
  // toggled signal.
  CheckBox3Click();
  CheckBox4Click();

  // The lambda drops the bool that clicked carries, and with `this` as context the connection ends
  // with the form.
  connect(Button1, &QPushButton::clicked, this, [this] { editor_.Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { editor_.Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { editor_.Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { editor_.Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { editor_.Button5Click(); });
  connect(Button6, &QPushButton::clicked, this, [this] { editor_.Button6Click(); });
  connect(Button7, &QPushButton::clicked, this, [this] { editor_.Button7Click(); });

  // Must stay last: the editor may now call any view method, which needs the controls, and marks
  // it sets must already trigger the rules.
  editor_.FormCreate(executablePath, arguments);
}

// Changes only whether CheckBox3 can be used. Its mark stays, so no toggled signal follows and
// Edit7 keeps its state.
void TForm1::CheckBox1Click() { CheckBox3->setEnabled(CheckBox3Enabled(CheckBox1->isChecked())); }

void TForm1::CheckBox3Click() {
  const NameFieldState state = NameFieldFor(CheckBox3->isChecked());
  Edit7->setEnabled(state.edit7Enabled);
  SetFieldColour(Edit7, state.edit7Colour);
}

// Edit8 is only recoloured, not disabled, so it accepts input even while silver; Label7 is the
// control that gets disabled.
void TForm1::CheckBox4Click() {
  const LineCountState state = LineCountFor(CheckBox4->isChecked());
  Label7->setEnabled(state.label7Enabled);
  SetFieldColour(Edit8, state.edit8Colour);
}

// The switch has no default, so a compiler can warn when a new EditField is not handled. The
// return after it serves only values outside the enumeration.
QLineEdit* TForm1::Field(EditField field) const {
  switch (field) {
    case EditField::Edit1: return Edit1;
    case EditField::Edit2: return Edit2;
    case EditField::Edit3: return Edit3;
    case EditField::Edit4: return Edit4;
    case EditField::Edit5: return Edit5;
    case EditField::Edit6: return Edit6;
    case EditField::Edit7: return Edit7;
    case EditField::Edit8: return Edit8;
  }
  return Edit1;
}

QCheckBox* TForm1::Box(CheckBoxId box) const {
  switch (box) {
    case CheckBoxId::CheckBox1: return CheckBox1;
    case CheckBoxId::CheckBox2: return CheckBox2;
    case CheckBoxId::CheckBox3: return CheckBox3;
    case CheckBoxId::CheckBox4: return CheckBox4;
  }
  return CheckBox1;
}

std::string TForm1::Text(EditField field) const { return gui::FromQString(Field(field)->text()); }

// Nothing is connected to the fields' change signals, which keeps the interface's promise that
// setting a text never calls back into the editor.
void TForm1::SetText(EditField field, const std::string& text) {
  Field(field)->setText(gui::ToQString(text));
}

bool TForm1::Checked(CheckBoxId box) const { return Box(box)->isChecked(); }

// Setting the mark a box already has emits no toggled signal, so the rules run only on a real
// change.
void TForm1::SetChecked(CheckBoxId box, bool checked) { Box(box)->setChecked(checked); }

void TForm1::MoveFrame(int left, int top) { gui::PlaceFrame(*this, left, top); }

void TForm1::ShowError(const std::string& message) {
  QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), gui::ToQString(message),
                  QMessageBox::Ok, this);
  // Runs its own event loop and returns once the box is dismissed, so the caller continues only
  // after that.
  box.exec();
}

// Goes through closeEvent, so the editor's request and the close box share one path.
void TForm1::EndProgram() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
  // The close box ends the program like Cancel: nothing is written.
  event->accept();
  // Only announces the end; main() connects this signal to the application's quit.
  emit programEnded();
}

}  // namespace dartlaunch
