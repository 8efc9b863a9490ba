// The settings editor's dialog under Qt's offscreen platform: its layout, the
// check-box rules, loading into the controls, the file dialogs and the end of
// the program.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/launcher_settings.h"
#include "common/settings_file.h"
#include "settings_editor/file_filter.h"
#include "settings_editor/form1.h"
#include "settings_editor/qt_file_dialogs.h"
#include "settings_editor/settings_store.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

// Stands in for the file dialogs so that no window opens. Each Run records the request and then
// takes the next scripted answer from the front, so a test lists its answers in the order in which
// it will click the buttons.
class ScriptedDialogs : public FileDialogRunner {
 public:
  std::optional<std::string> Run(OpenDialogId dialog, const std::string& fileName) override {
    runs.emplace_back(dialog, fileName);
    // With no answers left, a run ends like a cancelled dialog. The request has been recorded by
    // then, so an unplanned opening still shows up in `runs`.
    if (answers.empty()) return std::nullopt;
    // Copied out before the erase, which destroys the front element.
    std::optional<std::string> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  // Consumed front first. A std::nullopt entry scripts a cancel, and a string scripts the chosen
  // file.
  std::vector<std::optional<std::string>> answers;
  // One entry per opening, in order: which dialog ran and the file name it was told to start on.
  std::vector<std::pair<OpenDialogId, std::string>> runs;
};

// The real store, noting what Edit3 and Edit4 hold when the first load starts,
// i.e. the texts the dialog was designed with.
class DesignTextSpy : public SettingsFileStore {
 public:
  // The snapshot has to be taken before the base class reads the file, because the form overwrites
  // both fields with the loaded values afterwards.
  LauncherSettings Load(const std::string& path) override {
    if (!seen) {
      seen = true;
      // The store is given no pointer to the form, so it searches the widgets of the whole
      // application and picks the fields by object name. This relies on one dialog being alive;
      // with two, the one listed last would win.
      for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
          if (edit->objectName() == QLatin1String("Edit3")) edit3 = edit->text();
          if (edit->objectName() == QLatin1String("Edit4")) edit4 = edit->text();
        }
      }
    }
    return SettingsFileStore::Load(path);
  }
  // Set on the first load, so that a later load cannot replace the designed texts with loaded
  // ones.
  bool seen = false;
  QString edit3;
  QString edit4;
};

// Sets the four keys behind the check boxes to 1. Keys left out of the text, such as the width,
// are not pinned by the tests that use it.
constexpr char kAllFlagsOn[] =
    "[title]\ntitle_inifile=1\ntitle_inifile_name=1\ntitle_combo_value=1\n"
    "[combo]\ncombo_down=1\n";
constexpr char kAllFlagsOff[] =
    "[title]\ntitle_inifile=0\ntitle_inifile_name=0\ntitle_combo_value=0\n"
    "[combo]\ncombo_down=0\n";

// Runs `inspect` on the next modal window once it is up (the file dialog or
// message box that the caller is about to open).
void WhenModalOpens(std::function<void(QWidget*)> inspect) {
  // Allocated on the heap because it has to outlive this call: the modal window opens only after
  // the caller moves on, and the timer then fires inside that window's own event loop.
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before `inspect` runs, so that a callback which lets events through is not entered
      // a second time. The timer is deleted later rather than at once, since this lambda belongs
      // to its connection and is still executing.
      poll->stop();
      poll->deleteLater();
      inspect(modal);
    }
  });
  poll->start();
}

}  // namespace

// Qt Test runs each private slot as a test of its own. The slots share no fixture state: each
// makes its own temporary directory and its own Dialog, so they can run singly or in another
// order.
class Form1Test : public QObject {
  Q_OBJECT

 private:
  // One form together with what it depends on. The form's constructor is handed `dialogs` and the
  // store, so both are declared before `form`: members are built in declaration order and
  // destroyed in reverse, which keeps them alive for as long as the form.
  struct Dialog {
    // The path in `dir` stands for the program's own, and settings files are looked up beside it:
    // a dartlaunch.ini written to `dir` beforehand is the one loaded. `arguments` can name another
    // file there, as {"far.ini"} does. A store passed in has to outlive the Dialog.
    explicit Dialog(const test::TempDir& dir, std::vector<std::string> arguments = {},
                    SettingsStore* storeOverride = nullptr)
        : form(storeOverride ? *storeOverride : store, dialogs, dir.File("dartlaunchopt"),
               arguments) {}
    template <typename T>
    T* Get(const char* name) {
      T* control = form.findChild<T*>(QLatin1String(name));
      // qFatal ends the whole test program, so callers can use the pointer without a check. A
      // control of the right name but the wrong type ends up here too, because findChild matches
      // both.
      if (!control) qFatal("no control %s", name);
      return control;
    }
    ScriptedDialogs dialogs;
    SettingsFileStore store;
    TForm1 form;
  };

  static QColor Base(QLineEdit* edit) { return edit->palette().color(QPalette::Base); }

 private slots:
  void dialogMatchesItsDesign();
  void checkBoxRulesFollowClicksAndProgrammaticChanges();
  void loadingShowsExactlyTheFlagsOfTheFileLoaded();
  void fileDialogsFillTheFieldsAndCancelChangesNothing();
  void realFileDialogOffersTheFiltersAndAnyName();
  void okAndCancelEndTheProgram();
  void errorsShowInAWarningBoxAndTheDialogStays();
  void opensAtTheStoredPositionOnAScreen();
};

// Checks the window first and then each control against a table, and finally compares the real
// focus chain with the order the table gives. A new, moved or renamed control needs its row
// changed here.
void Form1Test::dialogMatchesItsDesign() {
  test::TempDir dir;  // no settings file: the defaults are shown
  DesignTextSpy spy;
  Dialog d(dir, {}, &spy);
  TForm1& form = d.form;

  QCOMPARE(form.objectName(), QStringLiteral("Form1"));
  QCOMPARE(QString::fromLatin1(form.metaObject()->className()), QStringLiteral("dartlaunch::TForm1"));
  QCOMPARE(form.windowTitle(), QStringLiteral("DartLaunchOpt"));
  // Size, minimum and maximum are all equal, which means that the user cannot resize the window.
  QCOMPARE(form.size(), QSize(328, 446));
  QCOMPARE(form.minimumSize(), QSize(328, 446));
  QCOMPARE(form.maximumSize(), QSize(328, 446));
  const Qt::WindowFlags flags = form.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowTitleHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QCOMPARE(form.palette().color(QPalette::Window), form.palette().color(QPalette::Button));
  QCOMPARE(form.font().pixelSize(), 12);
  // Edit3 and Edit4 are designed holding the macro in quotes; loading replaces it.
  QCOMPARE(spy.edit3, QStringLiteral("\"%P\""));
  QCOMPARE(spy.edit4, QStringLiteral("\"%P\""));

  // NoColour marks the rows that are not edit fields; for them the background and read-only checks
  // are skipped.
  enum Colour { NoColour, WindowColour, Silver };
  struct Row {
    const char* name;
    const char* kind;
    QString text;  // after loading the defaults
    QRect geometry;
    int tab;  // -1: takes no focus
    bool enabled;
    Colour colour;
  };
  const QString dots = QStringLiteral("...");
  // The tab numbers run from 0 to 18 without a gap but do not follow the rows: OK and Cancel are
  // 15 and 16, ahead of CheckBox4 at 17 and Edit8 at 18. Edit7 and Edit8 both start out silver,
  // yet only Edit7 is disabled.
  const Row rows[] = {
      {"Label1", "QLabel", QStringLiteral("INIファイル"), {16, 16, 55, 12}, -1, true, NoColour},
      {"Edit1", "QLineEdit", QStringLiteral("dartlaunch.ini"), {96, 16, 137, 20}, 0, true, WindowColour},
      {"Button1", "QPushButton", dots, {232, 16, 20, 20}, 1, true, NoColour},
      {"Label2", "QLabel", QStringLiteral("DATファイル"), {16, 40, 64, 12}, -1, true, NoColour},
      {"Edit2", "QLineEdit", QString(), {96, 40, 137, 20}, 2, true, WindowColour},
      {"Button2", "QPushButton", dots, {232, 40, 20, 20}, 3, true, NoColour},
      {"Label6", "QLabel", QStringLiteral("横幅"), {16, 64, 24, 12}, -1, true, NoColour},
      {"Edit6", "QLineEdit", QStringLiteral("200"), {96, 64, 81, 20}, 4, true, WindowColour},
      {"Label3", "QLabel", QStringLiteral("開くアプリ（マクロも一緒に書く）"), {16, 104, 157, 12}, -1, true, NoColour},
      {"Edit3", "QLineEdit", QString(), {48, 120, 241, 20}, 5, true, WindowColour},
      {"Button3", "QPushButton", dots, {288, 120, 20, 20}, 6, true, NoColour},
      {"Label4", "QLabel", QStringLiteral("Shift+Enter時のアプリ（マクロも一緒に書く）"), {16, 152, 219, 12}, -1, true, NoColour},
      {"Edit4", "QLineEdit", QString(), {48, 168, 241, 20}, 7, true, WindowColour},
      {"Button4", "QPushButton", dots, {288, 168, 20, 20}, 8, true, NoColour},
      {"Label5", "QLabel", QStringLiteral("設定ファイルを開くエディタ"), {16, 200, 134, 12}, -1, true, NoColour},
      {"Edit5", "QLineEdit", QString(), {48, 216, 241, 20}, 9, true, WindowColour},
      {"Button5", "QPushButton", dots, {288, 216, 20, 20}, 10, true, NoColour},
      {"CheckBox1", "QCheckBox", QStringLiteral("INIファイルをタイトルバーに表示"), {16, 256, 193, 17}, 11, true, NoColour},
      {"CheckBox3", "QCheckBox", QStringLiteral("名前で表示"), {40, 280, 89, 17}, 12, false, NoColour},
      {"Edit7", "QLineEdit", QString(), {128, 280, 121, 20}, 13, false, Silver},
      {"CheckBox2", "QCheckBox", QStringLiteral("選択内容をタイトルバーに表示"), {16, 312, 185, 17}, 14, true, NoColour},
      {"CheckBox4", "QCheckBox", QStringLiteral("コンボボックスをドロップダウンする"), {16, 344, 201, 17}, 17, true, NoColour},
      {"Label7", "QLabel", QStringLiteral("ドロップダウンの行数"), {48, 368, 106, 12}, -1, false, NoColour},
      {"Edit8", "QLineEdit", QStringLiteral("5"), {168, 368, 105, 20}, 18, true, Silver},
      {"Button6", "QPushButton", QStringLiteral("OK"), {48, 408, 75, 25}, 15, true, NoColour},
      {"Button7", "QPushButton", QStringLiteral("キャンセル"), {200, 408, 75, 25}, 16, true, NoColour},
  };

  // One slot for each tab number. A slot that no row fills stays null and makes the comparison
  // with the focus chain fail.
  std::vector<QWidget*> byTab(19, nullptr);
  int focusable = 0;
  for (const Row& row : rows) {
    const QByteArray context = QByteArray("control ") + row.name;
    QWidget* widget = form.findChild<QWidget*>(QLatin1String(row.name));
    QVERIFY2(widget, context.constData());
    QVERIFY2(QByteArray(widget->metaObject()->className()) == row.kind, context.constData());
    // A caption keeps its designed place and height and is as wide as
    // designed unless the font in use needs more room for its text.
    QRect expected = row.geometry;
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget)) {
      // For example, Label3 is designed 157 wide: a size hint of 150 leaves 157 expected, while a
      // hint of 170 makes it 170.
      expected.setWidth(std::max(expected.width(), widget->sizeHint().width()));
    }
    QVERIFY2(widget->geometry() == expected, context.constData());
    QVERIFY2(widget->isEnabled() == row.enabled, context.constData());
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    // QAbstractButton covers both the push buttons and the check boxes.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    QVERIFY2(text == row.text, (context + " holds " + text.toUtf8()).constData());
    if (auto* box = qobject_cast<QCheckBox*>(widget)) QVERIFY2(!box->isChecked(), context.constData());
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QVERIFY2(!button->autoDefault() && !button->isDefault(), context.constData());
    }
    if (row.colour != NoColour) {
      auto* edit = qobject_cast<QLineEdit*>(widget);
      const QColor colour = row.colour == Silver ? TForm1::Silver() : TForm1::WindowColour();
      QVERIFY2(Base(edit) == colour, context.constData());
      // Edit1 has to be the one read-only field; its text changes through Button1 instead of by
      // typing.
      QVERIFY2(edit->isReadOnly() == (QLatin1String(row.name) == QLatin1String("Edit1")),
               context.constData());
    }
    if (row.tab < 0) {
      QVERIFY2(widget->focusPolicy() == Qt::NoFocus, context.constData());
    } else {
      QVERIFY2(widget->focusPolicy() & Qt::TabFocus, context.constData());
      byTab[static_cast<std::size_t>(row.tab)] = widget;
      ++focusable;
    }
  }
  QCOMPARE(focusable, 19);

  // Tab walks the focus chain; it must meet the controls in the Tab column's order.
  std::vector<QWidget*> chain;
  QWidget* widget = byTab[0];
  // Qt's focus chain is a ring, so the walk starts at Edit1 and stops when it comes round to it
  // again. Labels drop out through their focus policy, and the form itself through isAncestorOf,
  // which is false for the widget it is called on.
  do {
    if (widget->focusPolicy() & Qt::TabFocus && form.isAncestorOf(widget)) chain.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != byTab[0]);
  QCOMPARE(chain, byTab);
}

// Follows one dialog through a series of changes. Each step starts from the state the previous one
// left, so the order of the blocks matters.
void Form1Test::checkBoxRulesFollowClicksAndProgrammaticChanges() {
  test::TempDir dir;
  Dialog d(dir);
  d.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d.form));
  auto* box1 = d.Get<QCheckBox>("CheckBox1");
  auto* box2 = d.Get<QCheckBox>("CheckBox2");
  auto* box3 = d.Get<QCheckBox>("CheckBox3");
  auto* box4 = d.Get<QCheckBox>("CheckBox4");
  auto* edit7 = d.Get<QLineEdit>("Edit7");
  auto* edit8 = d.Get<QLineEdit>("Edit8");
  auto* label7 = d.Get<QLabel>("Label7");
  const QColor window = TForm1::WindowColour();
  const QColor silver = TForm1::Silver();
  // If the two colours were equal, the background checks below could not tell lit from grey.
  QVERIFY(window != silver);

  // CheckBox1 enables CheckBox3; unchecking disables it but keeps its mark.
  QTest::mouseClick(box1, Qt::LeftButton);
  QVERIFY(box1->isChecked());
  QVERIFY(box3->isEnabled());
  QTest::mouseClick(box3, Qt::LeftButton);
  QVERIFY(box3->isChecked());
  QVERIFY(edit7->isEnabled());
  QCOMPARE(Base(edit7), window);
  QTest::mouseClick(box1, Qt::LeftButton);
  QVERIFY(!box3->isEnabled());
  QVERIFY(box3->isChecked());
  // Edit7 goes by the mark of CheckBox3 and not by whether that box is enabled. The mark is still
  // set, so the field stays usable.
  QVERIFY(edit7->isEnabled());

  // The program changing a mark runs the rule as a click does.
  d.form.SetChecked(CheckBoxId::CheckBox3, false);
  // CheckBox3 is disabled at this point, so this also shows that its rule runs for a box the user
  // could not click.
  QVERIFY(!edit7->isEnabled());
  QCOMPARE(Base(edit7), silver);
  d.form.SetChecked(CheckBoxId::CheckBox1, true);
  QVERIFY(box3->isEnabled());

  // CheckBox4 lights Label7 and Edit8; unchecked, Edit8 is grey but still typable.
  QTest::mouseClick(box4, Qt::LeftButton);
  QVERIFY(label7->isEnabled());
  QCOMPARE(Base(edit8), window);
  // Set on the widget itself, without SetChecked, so the rule has to hang on the change of the
  // mark and not on the form's own method.
  box4->setChecked(false);
  QVERIFY(!label7->isEnabled());
  QCOMPARE(Base(edit8), silver);
  QVERIFY(edit8->isEnabled());
  edit8->setFocus();
  // Selecting everything lets the typed 9 replace the default 5; otherwise the field would hold
  // both digits.
  edit8->selectAll();
  QTest::keyClicks(edit8, QStringLiteral("9"));
  QCOMPARE(edit8->text(), QStringLiteral("9"));

  // CheckBox2 has no rule: nothing else changes.
  auto states = [&] {
    // Reads the controls afresh on each call. Before the click on CheckBox2 the values are true,
    // false, false, false, false: CheckBox3 is enabled, while the rest is disabled or grey.
    return std::vector<bool>{box3->isEnabled(), edit7->isEnabled(), label7->isEnabled(),
                             Base(edit7) == window, Base(edit8) == window};
  };
  const std::vector<bool> before = states();
  QTest::mouseClick(box2, Qt::LeftButton);
  QVERIFY(box2->isChecked());
  QCOMPARE(states(), before);
}

// Goes from a file with all flags set to one with none, which catches a load that sets marks but
// does not clear them, or that leaves the dependent controls as they were.
void Form1Test::loadingShowsExactlyTheFlagsOfTheFileLoaded() {
  test::TempDir dir;
  dir.Write("dartlaunch.ini", kAllFlagsOn);
  dir.Write("off.ini", kAllFlagsOff);
  Dialog d(dir);
  const char* const boxes[] = {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"};
  for (const char* name : boxes) QVERIFY2(d.Get<QCheckBox>(name)->isChecked(), name);
  QVERIFY(d.Get<QCheckBox>("CheckBox3")->isEnabled());
  QVERIFY(d.Get<QLineEdit>("Edit7")->isEnabled());
  QVERIFY(d.Get<QLabel>("Label7")->isEnabled());
  QCOMPARE(Base(d.Get<QLineEdit>("Edit8")), TForm1::WindowColour());

  // Only the file name of the answer counts. "/other/dir/off.ini" becomes "off.ini", which is then
  // read from the test directory, so nothing has to exist under /other/dir.
  d.dialogs.answers = {std::string("/other/dir/off.ini")};
  QTest::mouseClick(d.Get<QPushButton>("Button1"), Qt::LeftButton);

  QCOMPARE(d.Get<QLineEdit>("Edit1")->text(), QStringLiteral("off.ini"));
  for (const char* name : boxes) QVERIFY2(!d.Get<QCheckBox>(name)->isChecked(), name);
  // The rules followed the cleared marks.
  QVERIFY(!d.Get<QCheckBox>("CheckBox3")->isEnabled());
  QVERIFY(!d.Get<QLineEdit>("Edit7")->isEnabled());
  QCOMPARE(Base(d.Get<QLineEdit>("Edit7")), TForm1::Silver());
  QVERIFY(!d.Get<QLabel>("Label7")->isEnabled());
  QCOMPARE(Base(d.Get<QLineEdit>("Edit8")), TForm1::Silver());

  QTest::mouseClick(d.Get<QPushButton>("Button6"), Qt::LeftButton);
  // Read back from disk with a fresh SettingsFile, so the check is on what the file holds after OK
  // and not on the form's state.
  const LauncherSettings stored = ReadEditorSettings(SettingsFile(dir.File("off.ini")));
  QCOMPARE(stored.title_inifile, 0);
  QCOMPARE(stored.title_inifile_name, 0);
  QCOMPARE(stored.title_combo_value, 0);
  QCOMPARE(stored.combo_down, 0);
}

void Form1Test::fileDialogsFillTheFieldsAndCancelChangesNothing() {
  test::TempDir dir;
  dir.Write("work.ini", "[Path]\ndat_path=work.dat\n");
  Dialog d(dir);
  auto* edit3 = d.Get<QLineEdit>("Edit3");
  edit3->setText(QStringLiteral("/opt/ed %P"));
  // The answers in click order: Button3 cancelled, Button3 choosing vim, Button5 cancelled,
  // Button1 choosing work.ini, Button2 choosing x.dat.
  d.dialogs.answers = {std::nullopt, std::string("/usr/bin/vim"), std::nullopt,
                       std::string("/somewhere/else/work.ini"), std::string("/data/x.dat")};

  QTest::mouseClick(d.Get<QPushButton>("Button3"), Qt::LeftButton);  // cancelled
  QCOMPARE(edit3->text(), QStringLiteral("/opt/ed %P"));
  QTest::mouseClick(d.Get<QPushButton>("Button3"), Qt::LeftButton);
  // The chosen path replaces the whole text, including the %P macro that stood after the old
  // program.
  QCOMPARE(edit3->text(), QStringLiteral("/usr/bin/vim"));
  QTest::mouseClick(d.Get<QPushButton>("Button5"), Qt::LeftButton);  // cancelled
  QCOMPARE(d.Get<QLineEdit>("Edit5")->text(), QString());
  QTest::mouseClick(d.Get<QPushButton>("Button1"), Qt::LeftButton);
  QCOMPARE(d.Get<QLineEdit>("Edit1")->text(), QStringLiteral("work.ini"));
  // The settings path stays in the program's directory even though the answer named
  // /somewhere/else.
  QCOMPARE(d.form.Editor().SettingsPath(), dir.File("work.ini"));
  QTest::mouseClick(d.Get<QPushButton>("Button2"), Qt::LeftButton);
  // Unlike the settings file, this choice keeps its full path.
  QCOMPARE(d.Get<QLineEdit>("Edit2")->text(), QStringLiteral("/data/x.dat"));

  // OpenDialog3 is one object: Button5 opened on the file chosen through Button3.
  const std::vector<std::pair<OpenDialogId, std::string>> runs = {
      {OpenDialogId::OpenDialog3, ""},
      {OpenDialogId::OpenDialog3, ""},
      {OpenDialogId::OpenDialog3, "/usr/bin/vim"},
      {OpenDialogId::OpenDialog1, ""},
      {OpenDialogId::OpenDialog2, ""}};
  // A dialog starts on its own last choice, not on the field's text: the first two runs got ""
  // although Edit3 held "/opt/ed %P", and OpenDialog2 got "" although work.ini names work.dat.
  QVERIFY(d.dialogs.runs == runs);
}

void Form1Test::realFileDialogOffersTheFiltersAndAnyName() {
  QCOMPARE(QtNameFilters(OpenDialogFilter(OpenDialogId::OpenDialog1)),
           QStringList({QStringLiteral("INIファイル(.ini) (*.ini)"), QStringLiteral("全てのファイル(.*) (*)")}));
  QCOMPARE(QtNameFilters(OpenDialogFilter(OpenDialogId::OpenDialog2)),
           QStringList({QStringLiteral("DATファイル(.dat) (*.dat)"), QStringLiteral("全てのファイル(.*) (*)")}));
  QCOMPARE(QtNameFilters(OpenDialogFilter(OpenDialogId::OpenDialog3)),
           QStringList({QStringLiteral("実行ファイル(.exe) (*.exe)"), QStringLiteral("全てのファイル(.*) (*)")}));
  // Labels and patterns alternate between the bars. The semicolon between patterns becomes a
  // space, and the last label, which has no pattern after it, yields no filter.
  QCOMPARE(QtNameFilters(QStringLiteral("Text|*.txt;*.log|Name only")),
           QStringList({QStringLiteral("Text (*.txt *.log)")}));

  test::TempDir dir;
  dir.Write("last.ini", "");
  // Never created on disk, because the dialog has to accept the name of a file that does not exist
  // yet.
  const std::string missing = dir.File("not-there-yet.ini");
  QtFileDialogRunner runner;
  QStringList filters;
  QStringList initiallySelected;
  bool anyFile = false;
  bool openMode = false;
  WhenModalOpens([&](QWidget* modal) {
    auto* box = qobject_cast<QFileDialog*>(modal);
    // Some other modal window is closed as well, since Run could otherwise wait for ever. The
    // values stay at their defaults, and the checks below then fail.
    if (!box) {
      modal->close();
      return;
    }
    filters = box->nameFilters();
    initiallySelected = box->selectedFiles();
    anyFile = box->fileMode() == QFileDialog::AnyFile;
    openMode = box->acceptMode() == QFileDialog::AcceptOpen;
    box->selectFile(QString::fromStdString(missing));
    // Called by name through the meta-object because accept() is protected in QFileDialog.
    QMetaObject::invokeMethod(box, "accept");
  });
  // Run returns only once the dialog is closed, so the callback has to be in place before this
  // call, and the locals it captures by reference are still alive when it fires.
  const std::optional<std::string> chosen = runner.Run(OpenDialogId::OpenDialog1, dir.File("last.ini"));
  QCOMPARE(filters, QtNameFilters(OpenDialogFilter(OpenDialogId::OpenDialog1)));
  QCOMPARE(initiallySelected, QStringList{QString::fromStdString(dir.File("last.ini"))});
  QVERIFY(anyFile);
  QVERIFY(openMode);
  QVERIFY(chosen.has_value());
  QCOMPARE(QString::fromStdString(*chosen), QString::fromStdString(missing));

  // Closing the window without a choice has to come back as std::nullopt, the same answer a
  // scripted cancel gives.
  WhenModalOpens([](QWidget* modal) { modal->close(); });
  QVERIFY(!runner.Run(OpenDialogId::OpenDialog3, std::string()).has_value());
}

// Ends a fresh dialog in three ways, each with a pending edit, and checks that the end is
// signalled once and that OK alone writes the file.
void Form1Test::okAndCancelEndTheProgram() {
  test::TempDir dir;
  const std::string original = "[Pos]\nTop=3\nLeft=4\nWidth=250\n";
  const struct {
    const char* how;
    std::function<void(Dialog&)> end;
    bool writes;
  } cases[] = {
      {"OK", [](Dialog& d) { QTest::mouseClick(d.Get<QPushButton>("Button6"), Qt::LeftButton); }, true},
      {"Cancel", [](Dialog& d) { QTest::mouseClick(d.Get<QPushButton>("Button7"), Qt::LeftButton); }, false},
      {"close box", [](Dialog& d) { d.form.close(); }, false},
  };
  for (const auto& c : cases) {
    // Written anew for each case, because the OK case changes the file.
    dir.Write("dartlaunch.ini", original);
    Dialog d(dir);
    d.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.form));
    QSignalSpy ended(&d.form, &TForm1::programEnded);
    d.Get<QLineEdit>("Edit6")->setText(QStringLiteral("640"));
    c.end(d);
    QVERIFY2(ended.count() == 1, c.how);
    QVERIFY2(!d.form.isVisible(), c.how);
    const std::string now = test::ReadFileOrFail(dir.File("dartlaunch.ini"));
    if (c.writes) {
      // Searching from the end with position 0 is a starts-with test. Width goes from 250 to 640
      // while Top and Left stay at 3 and 4; whatever OK writes after these lines is left open.
      QVERIFY2(now.rfind("[Pos]\nTop=3\nLeft=4\nWidth=640\n", 0) == 0, c.how);
    } else {
      QVERIFY2(now == original, c.how);
    }
  }

  // Esc and Enter mean nothing to the dialog as a whole.
  dir.Write("dartlaunch.ini", original);
  Dialog d(dir);
  d.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d.form));
  QSignalSpy ended(&d.form, &TForm1::programEnded);
  // A QDialog by default closes on Esc and presses its default button on Enter, so the keys are
  // tried both from a field and on the form itself.
  QTest::keyClick(d.Get<QLineEdit>("Edit2"), Qt::Key_Escape);
  QTest::keyClick(d.Get<QLineEdit>("Edit2"), Qt::Key_Return);
  QTest::keyClick(&d.form, Qt::Key_Escape);
  QCOMPARE(ended.count(), 0);
  QVERIFY(d.form.isVisible());
}

void Form1Test::errorsShowInAWarningBoxAndTheDialogStays() {
  test::TempDir dir;
  const std::string original = "[Pos]\nWidth=250\n";
  dir.Write("dartlaunch.ini", original);
  Dialog d(dir);
  d.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d.form));
  QSignalSpy ended(&d.form, &TForm1::programEnded);

  // Filled in while the box is up. If no message box appears, the defaults remain and the checks
  // on them fail.
  struct Shown {
    QString text;
    bool warning = false;
    bool okOnly = false;
  };
  // Has to be called before the click that raises the error, because that click does not return
  // until the box is closed. `shown` must stay alive until then.
  auto dismissBox = [](Shown* shown) {
    WhenModalOpens([shown](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        shown->text = box->text();
        shown->warning = box->icon() == QMessageBox::Warning;
        shown->okOnly = box->standardButtons() == QMessageBox::Ok;
      }
      modal->close();
    });
  };

  Shown conversion;
  d.Get<QLineEdit>("Edit6")->setText(QStringLiteral("300px"));
  dismissBox(&conversion);
  QTest::mouseClick(d.Get<QPushButton>("Button6"), Qt::LeftButton);
  QCOMPARE(conversion.text, QStringLiteral("'300px' は整数ではありません"));
  QVERIFY(conversion.warning);
  QVERIFY(conversion.okOnly);
  QCOMPARE(ended.count(), 0);
  QVERIFY(d.form.isVisible());
  // The conversion fails before anything is written, so the old file survives unchanged.
  QCOMPARE(test::ReadFileOrFail(dir.File("dartlaunch.ini")), original);

  // A settings file that cannot be written: its directory does not exist.
  Dialog refused(dir, {"no-such-dir/x.ini"});
  refused.form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&refused.form));
  QSignalSpy refusedEnded(&refused.form, &TForm1::programEnded);
  Shown write;
  dismissBox(&write);
  QTest::mouseClick(refused.Get<QPushButton>("Button6"), Qt::LeftButton);
  QVERIFY2(write.text.startsWith(QString::fromStdString(dir.File("no-such-dir/x.ini")) +
                                 QStringLiteral(" に書き込めません")),
           write.text.toUtf8().constData());
  QCOMPARE(refusedEnded.count(), 0);
  QVERIFY(refused.form.isVisible());
}

// Top is the y coordinate and Left the x, so Top=40 and Left=30 give QPoint(30, 40). A position
// far outside the screen has to be corrected.
void Form1Test::opensAtTheStoredPositionOnAScreen() {
  test::TempDir dir;
  dir.Write("dartlaunch.ini", "[Pos]\nTop=40\nLeft=30\n");
  dir.Write("far.ini", "[Pos]\nTop=-9000\nLeft=-9000\n");
  {
    Dialog d(dir);
    QCOMPARE(d.form.pos(), QPoint(30, 40));
  }
  Dialog far(dir, {"far.ini"});
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Any overlap with the screen is enough here; the exact corrected position is not pinned.
  QVERIFY(screen.intersects(far.form.frameGeometry()));
}

}  // namespace dartlaunch

// Supplies main() with a QApplication. The moc file is included below it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(dartlaunch::Form1Test)
#include "form1_qtest.moc"
