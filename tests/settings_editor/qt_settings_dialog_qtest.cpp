// The settings editor's dialog under Qt's offscreen platform: its layout, the
// check-box rules, loading into the controls, the file dialogs and the end of
// the program.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/launcher_settings.h"
#include "gui/window_system.h"
#include "common/settings_file.h"
#include "settings_editor/dialog_layout.h"
#include "settings_editor/qt/file_filter.h"
#include "settings_editor/qt/qt_settings_dialog.h"
#include "settings_editor/qt/qt_file_dialogs.h"
#include "settings_editor/settings_store.h"
#include "tests/settings_editor/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

// The real store, noting what the app and shift app fields hold when the first load starts,
// i.e. the texts the dialog was designed with.
class DesignTextSpy : public SettingsFileStore {
 public:
  // Overrides the load to look at the window first: once the base class returns the settings, the
  // dialog replaces the designed texts with them. The result is passed on untouched, so the dialog
  // behaves as with the plain store.
  std::optional<LauncherSettings> Load(const std::string& path) override {
    if (!seen) {
      seen = true;
      // The dialog is not passed to the store, so the fields are looked up by name among all
      // widgets of the application. The test has to keep a single dialog alive for this to be
      // unambiguous.
      for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
          if (edit->objectName() == QLatin1String("appPathEdit")) appPath = edit->text();
          if (edit->objectName() == QLatin1String("shiftAppPathEdit")) shiftAppPath = edit->text();
        }
      }
    }
    return SettingsFileStore::Load(path);
  }
  // Limits the snapshot to the first load, as later ones find loaded texts in the fields.
  bool seen = false;
  QString appPath;
  QString shiftAppPath;
};

constexpr char kAllFlagsOn[] =
    "[title]\ntitle_inifile=1\ntitle_inifile_name=1\ntitle_combo_value=1\n"
    "[combo]\ncombo_down=1\n";
constexpr char kAllFlagsOff[] =
    "[title]\ntitle_inifile=0\ntitle_inifile_name=0\ntitle_combo_value=0\n"
    "[combo]\ncombo_down=0\n";

// Runs `inspect` on the next modal window once it is up (the file dialog or
// message box that the caller is about to open).
void WhenModalOpens(std::function<void(QWidget*)> inspect) {
  // Lives on the heap because this function returns before the modal window exists. The timer
  // ticks inside the modal window's event loop, which is what lets the test act while the caller
  // is blocked.
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, inspect] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopping first keeps `inspect` from being called twice should it process events. Deleting
      // the timer directly would destroy the lambda that is still running, hence deleteLater.
      poll->stop();
      poll->deleteLater();
      inspect(modal);
    }
  });
  poll->start();
}

}  // namespace

// Each private slot is run by Qt Test as a separate test with its own temporary directory and
// dialogs. Some slots are also run under other screen scales, screen sizes or platforms, so
// expectations that depend on fonts or on the screen are computed and not fixed.
class QtSettingsDialogTest : public QObject {
  Q_OBJECT

 private:
  // Bundles the window with the collaborators passed to its constructor. `window` comes last so
  // that it is built after them and destroyed before them.
  struct Dialog {
    // Without `storeOverride` the real file store is used; one that is passed in must live longer
    // than this object. The first entry of `arguments` can name a settings file, which is looked
    // up in `dir` next to the program path given here.
    explicit Dialog(const test::TempDir& dir, std::vector<std::string> arguments = {},
                    SettingsStore* storeOverride = nullptr)
        : window(storeOverride ? *storeOverride : store, dialogs, dir.File("dartlaunchopt"),
               arguments) {}
    template <typename T>
    T* Get(const char* name) {
      T* control = window.findChild<T*>(QLatin1String(name));
      // Ends the test program on an unknown name or a wrong type, so the result is never null for
      // the caller.
      if (!control) qFatal("no control %s", name);
      return control;
    }
    test::ScriptedDialogs dialogs;
    SettingsFileStore store;
    QtSettingsDialog window;
  };

  static QColor Base(QLineEdit* edit) { return edit->palette().color(QPalette::Base); }

 private slots:
  void dialogMatchesItsDesign();
  void noCaptionOverlapsOrIsClipped();
  void checkBoxRulesFollowClicksAndProgrammaticChanges();
  void loadingShowsExactlyTheFlagsOfTheFileLoaded();
  void fileDialogsFillTheFieldsAndCancelChangesNothing();
  void realFileDialogOffersTheFiltersAndAnyName();
  void okAndCancelEndTheProgram();
  void errorsShowInAWarningBoxAndTheDialogStays();
  void opensAtTheStoredPositionOnAScreen();
  void screenReadersHearEveryControlByItsName();
  void fitsTheScreenWithOkAndCancelReachable();
  void nativeWaylandDialogIsNeverMaximized();
};

// Loads the defaults, then checks the window, each control and the Tab order against one table.
// The positions are checked less strictly for captions and edit fields than for buttons, because
// text widths depend on the font.
void QtSettingsDialogTest::dialogMatchesItsDesign() {
  test::TempDir dir;  // no settings file: the defaults are shown
  DesignTextSpy spy;
  Dialog d(dir, {}, &spy);
  QtSettingsDialog& window = d.window;

  QCOMPARE(window.objectName(), QStringLiteral("settingsDialog"));
  QCOMPARE(QString::fromLatin1(window.metaObject()->className()), QStringLiteral("dartlaunch::QtSettingsDialog"));
  QCOMPARE(window.windowTitle(), QStringLiteral("DartLaunchOpt"));
  QCOMPARE(window.size(), QSize(328, 446));
  // With minimum and maximum both equal to the size, the window cannot be resized by the user.
  QCOMPARE(window.minimumSize(), QSize(328, 446));
  QCOMPARE(window.maximumSize(), QSize(328, 446));
  const Qt::WindowFlags flags = window.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowTitleHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QCOMPARE(window.palette().color(QPalette::Window), window.palette().color(QPalette::Button));
  QCOMPARE(window.font().pixelSize(), 12);
  // The app and shift app fields are designed holding the macro in quotes; loading replaces it.
  QCOMPARE(spy.appPath, QStringLiteral("\"%P\""));
  QCOMPARE(spy.shiftAppPath, QStringLiteral("\"%P\""));

  enum Colour { NoColour, WindowColour, Silver };
  // The expected state of one control. `tab` is its place in the Tab order, counted from 0, and
  // `colour` applies to edit fields alone.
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
  // The order of the rows is not the Tab order: okButton and cancelButton are 15 and 16, before
  // dropDownListBox at 17 and dropDownLinesEdit at 18. Being silver does not imply being disabled,
  // as dropDownLinesEdit shows.
  const Row rows[] = {
      {"settingsNameLabel", "QLabel", QStringLiteral("INIファイル"), {16, 16, 55, 12}, -1, true, NoColour},
      {"settingsNameEdit", "QLineEdit", QStringLiteral("dartlaunch.ini"), {96, 16, 137, 20}, 0, true, WindowColour},
      {"browseSettingsFileButton", "QPushButton", dots, {232, 16, 20, 20}, 1, true, NoColour},
      {"entryListLabel", "QLabel", QStringLiteral("DATファイル"), {16, 40, 64, 12}, -1, true, NoColour},
      {"entryListEdit", "QLineEdit", QString(), {96, 40, 137, 20}, 2, true, WindowColour},
      {"browseEntryListButton", "QPushButton", dots, {232, 40, 20, 20}, 3, true, NoColour},
      {"widthLabel", "QLabel", QStringLiteral("横幅"), {16, 64, 24, 12}, -1, true, NoColour},
      {"widthEdit", "QLineEdit", QStringLiteral("200"), {96, 64, 81, 20}, 4, true, WindowColour},
      {"appPathLabel", "QLabel", QStringLiteral("開くアプリ（マクロも一緒に書く）"), {16, 104, 157, 12}, -1, true, NoColour},
      {"appPathEdit", "QLineEdit", QString(), {48, 120, 241, 20}, 5, true, WindowColour},
      {"browseAppButton", "QPushButton", dots, {288, 120, 20, 20}, 6, true, NoColour},
      {"shiftAppPathLabel", "QLabel", QStringLiteral("Shift+Enter時のアプリ（マクロも一緒に書く）"), {16, 152, 219, 12}, -1, true, NoColour},
      {"shiftAppPathEdit", "QLineEdit", QString(), {48, 168, 241, 20}, 7, true, WindowColour},
      {"browseShiftAppButton", "QPushButton", dots, {288, 168, 20, 20}, 8, true, NoColour},
      {"editorPathLabel", "QLabel", QStringLiteral("設定ファイルを開くエディタ"), {16, 200, 134, 12}, -1, true, NoColour},
      {"editorPathEdit", "QLineEdit", QString(), {48, 216, 241, 20}, 9, true, WindowColour},
      {"browseEditorButton", "QPushButton", dots, {288, 216, 20, 20}, 10, true, NoColour},
      {"showSettingsInTitleBox", "QCheckBox", QStringLiteral("INIファイルをタイトルバーに表示"), {16, 256, 193, 17}, 11, true, NoColour},
      {"showDisplayNameBox", "QCheckBox", QStringLiteral("名前で表示"), {40, 280, 89, 17}, 12, false, NoColour},
      {"displayNameEdit", "QLineEdit", QString(), {128, 280, 121, 20}, 13, false, Silver},
      {"showSelectionInTitleBox", "QCheckBox", QStringLiteral("選択内容をタイトルバーに表示"), {16, 312, 185, 17}, 14, true, NoColour},
      {"dropDownListBox", "QCheckBox", QStringLiteral("コンボボックスをドロップダウンする"), {16, 344, 201, 17}, 17, true, NoColour},
      {"dropDownLinesLabel", "QLabel", QStringLiteral("ドロップダウンの行数"), {48, 368, 106, 12}, -1, false, NoColour},
      {"dropDownLinesEdit", "QLineEdit", QStringLiteral("5"), {168, 368, 105, 20}, 18, true, Silver},
      {"okButton", "QPushButton", QStringLiteral("OK"), {48, 408, 75, 25}, 15, true, NoColour},
      {"cancelButton", "QPushButton", QStringLiteral("キャンセル"), {200, 408, 75, 25}, 16, true, NoColour},
  };

  // Indexed by tab number. A number used twice in the table would leave another slot null, and the
  // comparison with the focus chain would fail.
  std::vector<QWidget*> byTab(19, nullptr);
  int focusable = 0;
  for (const Row& row : rows) {
    const QByteArray context = QByteArray("control ") + row.name;
    QWidget* widget = window.findChild<QWidget*>(QLatin1String(row.name));
    QVERIFY2(widget, context.constData());
    QVERIFY2(QByteArray(widget->metaObject()->className()) == row.kind, context.constData());
    // Every control keeps its designed top and height. A caption keeps its
    // left edge and fits its text in the font in use, and an edit field after
    // a caption that grew starts later but keeps its right edge
    // (noCaptionOverlapsOrIsClipped checks that nothing then overlaps).
    const QRect expected = row.geometry;
    const QRect actual = widget->geometry();
    QVERIFY2(actual.top() == expected.top() && actual.height() == expected.height(),
             context.constData());
    if (qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget)) {
      QVERIFY2(actual.left() == expected.left(), context.constData());
    } else if (qobject_cast<QLineEdit*>(widget)) {
      // For example, settingsNameEdit is designed at x 96 with width 137, so its right edge is
      // 232. If the caption before it grows, it may start at 110 with width 123, which still ends
      // at 232 beside its button.
      QVERIFY2(actual.right() == expected.right() && actual.left() >= expected.left(),
               context.constData());
    } else {
      QVERIFY2(actual == expected, context.constData());
    }
    QVERIFY2(widget->isEnabled() == row.enabled, context.constData());
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
    QVERIFY2(text == row.text, (context + " holds " + text.toUtf8()).constData());
    if (auto* box = qobject_cast<QCheckBox*>(widget)) QVERIFY2(!box->isChecked(), context.constData());
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      QVERIFY2(!button->autoDefault() && !button->isDefault(), context.constData());
    }
    if (row.colour != NoColour) {
      auto* edit = qobject_cast<QLineEdit*>(widget);
      const QColor colour = row.colour == Silver ? QtSettingsDialog::Silver() : QtSettingsDialog::WindowColour();
      QVERIFY2(Base(edit) == colour, context.constData());
      // settingsNameEdit alone is read-only; the name in it changes through its browse button.
      QVERIFY2(edit->isReadOnly() == (QLatin1String(row.name) == QLatin1String("settingsNameEdit")),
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
  // The chain is circular, so the loop runs until it is back at the first field. Labels are left
  // out by their focus policy, and the window and anything outside it by isAncestorOf.
  do {
    if (widget->focusPolicy() & Qt::TabFocus && window.isAncestorOf(widget)) chain.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != byTab[0]);
  QCOMPARE(chain, byTab);
}

// Also run by CTest at scales 1.5 and 2 (QT_SCALE_FACTOR), with the Japanese
// font the set-up installs.
void QtSettingsDialogTest::noCaptionOverlapsOrIsClipped() {
  // Every caption is as wide as its text and clear of every other control.
  test::TempDir dir;
  // No settings file exists in `dir`, so the captions are measured with the default values
  // showing.
  Dialog d(dir);
  d.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d.window));
  std::vector<QWidget*> controls;
  // Takes the controls from the layout table itself, so one added there is checked without a
  // change to this test.
  for (const ControlLayout& layout : kDialogLayout) {
    controls.push_back(d.Get<QWidget>(layout.name));
  }
  for (QWidget* control : controls) {
    const QByteArray name = control->objectName().toLatin1();
    // No control may stick out of the window, whatever its kind. The overlap check below is for
    // captions alone.
    QVERIFY2(QRect(QPoint(0, 0), d.window.size()).contains(control->geometry()), name.constData());
    // Going on from here with captions only also leaves out the pairs of field and button:
    // settingsNameEdit covers x 96 to 232 and its button starts at 232.
    if (!qobject_cast<QLabel*>(control) && !qobject_cast<QCheckBox*>(control)) continue;
    QVERIFY2(control->width() >= control->sizeHint().width(), name.constData());
    // (An edit field and its "..." button share a pixel by design.)
    for (QWidget* other : controls) {
      if (other == control) continue;
      const QByteArray pair = name + " and " + other->objectName().toLatin1();
      QVERIFY2(!control->geometry().intersects(other->geometry()), pair.constData());
    }
  }
}

// Runs through the rules on a single dialog, each block building on the state the one before has
// left. Clicks, SetChecked and changes made directly on the widget all have to give the same
// result.
void QtSettingsDialogTest::checkBoxRulesFollowClicksAndProgrammaticChanges() {
  test::TempDir dir;
  Dialog d(dir);
  d.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d.window));
  auto* settingsInTitle = d.Get<QCheckBox>("showSettingsInTitleBox");
  auto* selectionInTitle = d.Get<QCheckBox>("showSelectionInTitleBox");
  auto* showDisplayName = d.Get<QCheckBox>("showDisplayNameBox");
  auto* dropDownList = d.Get<QCheckBox>("dropDownListBox");
  auto* displayName = d.Get<QLineEdit>("displayNameEdit");
  auto* dropDownLines = d.Get<QLineEdit>("dropDownLinesEdit");
  auto* dropDownLinesLabel = d.Get<QLabel>("dropDownLinesLabel");
  const QColor window = QtSettingsDialog::WindowColour();
  const QColor silver = QtSettingsDialog::Silver();
  // Without this, equal colours would make the background checks below pass or fail for the wrong
  // reason.
  QVERIFY(window != silver);

  // Showing the settings file in the title enables the display name box; unchecking disables it but keeps its mark.
  QTest::mouseClick(settingsInTitle, Qt::LeftButton);
  QVERIFY(settingsInTitle->isChecked());
  QVERIFY(showDisplayName->isEnabled());
  QTest::mouseClick(showDisplayName, Qt::LeftButton);
  QVERIFY(showDisplayName->isChecked());
  QVERIFY(displayName->isEnabled());
  QCOMPARE(Base(displayName), window);
  QTest::mouseClick(settingsInTitle, Qt::LeftButton);
  QVERIFY(!showDisplayName->isEnabled());
  QVERIFY(showDisplayName->isChecked());
  // The name field depends on the mark of its own box, which is still set, and not on that box
  // being enabled.
  QVERIFY(displayName->isEnabled());

  // The program changing a mark runs the rule as a click does.
  d.window.SetChecked(EditorCheckBox::ShowDisplayName, false);
  // The box is disabled here, yet clearing its mark from the program still has to disable the
  // field.
  QVERIFY(!displayName->isEnabled());
  QCOMPARE(Base(displayName), silver);
  d.window.SetChecked(EditorCheckBox::ShowSettingsInTitle, true);
  QVERIFY(showDisplayName->isEnabled());

  // The drop-down box lights the line count and its label; unchecked, the field is grey but still typable.
  QTest::mouseClick(dropDownList, Qt::LeftButton);
  QVERIFY(dropDownLinesLabel->isEnabled());
  QCOMPARE(Base(dropDownLines), window);
  // Bypasses SetChecked on purpose of the check: the rule must react to the widget's mark however
  // it changes.
  dropDownList->setChecked(false);
  QVERIFY(!dropDownLinesLabel->isEnabled());
  QCOMPARE(Base(dropDownLines), silver);
  QVERIFY(dropDownLines->isEnabled());
  dropDownLines->setFocus();
  // The field holds the default 5; with it selected, typing 9 replaces it instead of adding a
  // second digit.
  dropDownLines->selectAll();
  QTest::keyClicks(dropDownLines, QStringLiteral("9"));
  QCOMPARE(dropDownLines->text(), QStringLiteral("9"));

  // The selection-in-title box has no rule: nothing else changes.
  auto states = [&] {
    // Evaluated anew on each call, so the two snapshots can be compared. Ahead of the click only
    // the first value is true.
    return std::vector<bool>{showDisplayName->isEnabled(), displayName->isEnabled(), dropDownLinesLabel->isEnabled(),
                             Base(displayName) == window, Base(dropDownLines) == window};
  };
  const std::vector<bool> before = states();
  QTest::mouseClick(selectionInTitle, Qt::LeftButton);
  QVERIFY(selectionInTitle->isChecked());
  QCOMPARE(states(), before);
}

// Loads a file with all four flags on and then one with all off. Marks from the first file must
// not linger, and the controls that depend on them have to follow.
void QtSettingsDialogTest::loadingShowsExactlyTheFlagsOfTheFileLoaded() {
  test::TempDir dir;
  dir.Write("dartlaunch.ini", kAllFlagsOn);
  dir.Write("off.ini", kAllFlagsOff);
  Dialog d(dir);
  const char* const boxes[] = {"showSettingsInTitleBox", "showSelectionInTitleBox", "showDisplayNameBox", "dropDownListBox"};
  for (const char* name : boxes) QVERIFY2(d.Get<QCheckBox>(name)->isChecked(), name);
  QVERIFY(d.Get<QCheckBox>("showDisplayNameBox")->isEnabled());
  QVERIFY(d.Get<QLineEdit>("displayNameEdit")->isEnabled());
  QVERIFY(d.Get<QLabel>("dropDownLinesLabel")->isEnabled());
  QCOMPARE(Base(d.Get<QLineEdit>("dropDownLinesEdit")), QtSettingsDialog::WindowColour());

  // The directory in the answer is dropped: "off.ini" is loaded from the test directory, where it
  // was written above.
  d.dialogs.answers = {std::string("/other/dir/off.ini")};
  QTest::mouseClick(d.Get<QPushButton>("browseSettingsFileButton"), Qt::LeftButton);

  QCOMPARE(d.Get<QLineEdit>("settingsNameEdit")->text(), QStringLiteral("off.ini"));
  for (const char* name : boxes) QVERIFY2(!d.Get<QCheckBox>(name)->isChecked(), name);
  // The rules followed the cleared marks.
  QVERIFY(!d.Get<QCheckBox>("showDisplayNameBox")->isEnabled());
  QVERIFY(!d.Get<QLineEdit>("displayNameEdit")->isEnabled());
  QCOMPARE(Base(d.Get<QLineEdit>("displayNameEdit")), QtSettingsDialog::Silver());
  QVERIFY(!d.Get<QLabel>("dropDownLinesLabel")->isEnabled());
  QCOMPARE(Base(d.Get<QLineEdit>("dropDownLinesEdit")), QtSettingsDialog::Silver());

  QTest::mouseClick(d.Get<QPushButton>("okButton"), Qt::LeftButton);
  // Reads the file again from disk, independently of the window and its store.
  const LauncherSettings stored = ReadEditorSettings(SettingsFile(dir.File("off.ini")));
  QCOMPARE(stored.title_inifile, 0);
  QCOMPARE(stored.title_inifile_name, 0);
  QCOMPARE(stored.title_combo_value, 0);
  QCOMPARE(stored.combo_down, 0);
}

void QtSettingsDialogTest::fileDialogsFillTheFieldsAndCancelChangesNothing() {
  test::TempDir dir;
  dir.Write("work.ini", "[Path]\ndat_path=work.dat\n");
  Dialog d(dir);
  auto* appPath = d.Get<QLineEdit>("appPathEdit");
  appPath->setText(QStringLiteral("/opt/ed %P"));
  // One answer per click below, in the same order. Each std::nullopt is a cancel, after which the
  // field concerned must be as it was.
  d.dialogs.answers = {std::nullopt, std::string("/usr/bin/vim"), std::nullopt,
                       std::string("/somewhere/else/work.ini"), std::string("/data/x.dat")};

  QTest::mouseClick(d.Get<QPushButton>("browseAppButton"), Qt::LeftButton);  // cancelled
  QCOMPARE(appPath->text(), QStringLiteral("/opt/ed %P"));
  QTest::mouseClick(d.Get<QPushButton>("browseAppButton"), Qt::LeftButton);
  // The choice overwrites the field completely; the old %P macro is not carried over.
  QCOMPARE(appPath->text(), QStringLiteral("/usr/bin/vim"));
  QTest::mouseClick(d.Get<QPushButton>("browseEditorButton"), Qt::LeftButton);  // cancelled
  QCOMPARE(d.Get<QLineEdit>("editorPathEdit")->text(), QString());
  QTest::mouseClick(d.Get<QPushButton>("browseSettingsFileButton"), Qt::LeftButton);
  QCOMPARE(d.Get<QLineEdit>("settingsNameEdit")->text(), QStringLiteral("work.ini"));
  // The name comes from the answer but the directory from the program's path, so /somewhere/else
  // plays no part.
  QCOMPARE(d.window.Editor().SettingsPath(), dir.File("work.ini"));
  QTest::mouseClick(d.Get<QPushButton>("browseEntryListButton"), Qt::LeftButton);
  // The entry list keeps the full path that was chosen, where the settings file keeps its name
  // alone.
  QCOMPARE(d.Get<QLineEdit>("entryListEdit")->text(), QStringLiteral("/data/x.dat"));

  // The programs dialog is one object: browsing for the editor opens on the
  // file chosen for the app.
  const std::vector<std::pair<OpenDialogId, std::string>> runs = {
      {OpenDialogId::Programs, ""},
      {OpenDialogId::Programs, ""},
      {OpenDialogId::Programs, "/usr/bin/vim"},
      {OpenDialogId::SettingsFiles, ""},
      {OpenDialogId::EntryLists, ""}};
  // The second string is the dialog's previous choice and not what the field shows. EntryLists
  // gets "" although work.ini sets dat_path to work.dat, and the cancelled first run leaves
  // Programs at "".
  QVERIFY(d.dialogs.runs == runs);
}

void QtSettingsDialogTest::realFileDialogOffersTheFiltersAndAnyName() {
  QCOMPARE(QtNameFilters(OpenDialogFilter(OpenDialogId::SettingsFiles)),
           QStringList({QStringLiteral("INIファイル(.ini) (*.ini)"), QStringLiteral("全てのファイル(.*) (*)")}));
  QCOMPARE(QtNameFilters(OpenDialogFilter(OpenDialogId::EntryLists)),
           QStringList({QStringLiteral("DATファイル(.dat) (*.dat)"), QStringLiteral("全てのファイル(.*) (*)")}));
  QCOMPARE(QtNameFilters(OpenDialogFilter(OpenDialogId::Programs)),
           QStringList({QStringLiteral("実行ファイル(.exe) (*.exe)"), QStringLiteral("全てのファイル(.*) (*)")}));
  // The string alternates labels and patterns. "*.txt;*.log" turns into "*.txt *.log", the
  // separator Qt expects, and the trailing label without a pattern is dropped.
  QCOMPARE(QtNameFilters(QStringLiteral("Text|*.txt;*.log|Name only")),
           QStringList({QStringLiteral("Text (*.txt *.log)")}));

  test::TempDir dir;
  dir.Write("last.ini", "");
  // Stays uncreated: choosing it shows that the name of a new file can be entered.
  const std::string missing = dir.File("not-there-yet.ini");
  QtFileDialogRunner runner;
  QStringList filters;
  QStringList initiallySelected;
  bool anyFile = false;
  bool openMode = false;
  WhenModalOpens([&](QWidget* modal) {
    auto* box = qobject_cast<QFileDialog*>(modal);
    // An unexpected window is closed too, so that the blocked Run call can return and the checks
    // below report the failure.
    if (!box) {
      modal->close();
      return;
    }
    filters = box->nameFilters();
    // Read before selectFile below changes it, so it shows the name the runner started the dialog
    // on.
    initiallySelected = box->selectedFiles();
    anyFile = box->fileMode() == QFileDialog::AnyFile;
    openMode = box->acceptMode() == QFileDialog::AcceptOpen;
    box->selectFile(QString::fromStdString(missing));
    // accept() is protected in QFileDialog, so it is invoked by name as a slot.
    QMetaObject::invokeMethod(box, "accept");
  });
  // Blocks until the callback has closed the dialog. The callback must therefore be registered
  // first, and it can write to these locals by reference.
  const std::optional<std::string> chosen = runner.Run(OpenDialogId::SettingsFiles, dir.File("last.ini"));
  QCOMPARE(filters, QtNameFilters(OpenDialogFilter(OpenDialogId::SettingsFiles)));
  QCOMPARE(initiallySelected, QStringList{QString::fromStdString(dir.File("last.ini"))});
  QVERIFY(anyFile);
  QVERIFY(openMode);
  QVERIFY(chosen.has_value());
  QCOMPARE(QString::fromStdString(*chosen), QString::fromStdString(missing));

  WhenModalOpens([](QWidget* modal) { modal->close(); });
  QVERIFY(!runner.Run(OpenDialogId::Programs, std::string()).has_value());
}

// Tries OK, Cancel and the close box on fresh dialogs, each with an unsaved width. All three must
// signal the end once and hide the window, but only OK may touch the file.
void QtSettingsDialogTest::okAndCancelEndTheProgram() {
  test::TempDir dir;
  const std::string original = "[Pos]\nTop=3\nLeft=4\nWidth=250\n";
  const struct {
    const char* how;
    std::function<void(Dialog&)> end;
    bool writes;
  } cases[] = {
      {"OK", [](Dialog& d) { QTest::mouseClick(d.Get<QPushButton>("okButton"), Qt::LeftButton); }, true},
      {"Cancel", [](Dialog& d) { QTest::mouseClick(d.Get<QPushButton>("cancelButton"), Qt::LeftButton); }, false},
      {"close box", [](Dialog& d) { d.window.close(); }, false},
  };
  for (const auto& c : cases) {
    // Restores the file for each case, since OK rewrites it.
    dir.Write("dartlaunch.ini", original);
    Dialog d(dir);
    d.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.window));
    QSignalSpy ended(&d.window, &QtSettingsDialog::programEnded);
    // Makes a write visible: the file holds 250, so a 640 in it can only have come from the field.
    d.Get<QLineEdit>("widthEdit")->setText(QStringLiteral("640"));
    c.end(d);
    QVERIFY2(ended.count() == 1, c.how);
    QVERIFY2(!d.window.isVisible(), c.how);
    const std::string now = test::ReadFileOrFail(dir.File("dartlaunch.ini"));
    if (c.writes) {
      // Compares the beginning alone, since rfind with position 0 can match nowhere else. The
      // position must survive the save, and the keys that follow are not pinned.
      QVERIFY2(now.rfind("[Pos]\nTop=3\nLeft=4\nWidth=640\n", 0) == 0, c.how);
    } else {
      QVERIFY2(now == original, c.how);
    }
  }

  // Esc and Enter mean nothing to the dialog as a whole.
  dir.Write("dartlaunch.ini", original);
  Dialog d(dir);
  d.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d.window));
  QSignalSpy ended(&d.window, &QtSettingsDialog::programEnded);
  // QDialog would by default close on Esc and trigger a default button on Enter. Both keys are
  // sent to a field, and Esc also to the window.
  QTest::keyClick(d.Get<QLineEdit>("entryListEdit"), Qt::Key_Escape);
  QTest::keyClick(d.Get<QLineEdit>("entryListEdit"), Qt::Key_Return);
  QTest::keyClick(&d.window, Qt::Key_Escape);
  QCOMPARE(ended.count(), 0);
  QVERIFY(d.window.isVisible());
}

void QtSettingsDialogTest::errorsShowInAWarningBoxAndTheDialogStays() {
  test::TempDir dir;
  const std::string original = "[Pos]\nWidth=250\n";
  dir.Write("dartlaunch.ini", original);
  Dialog d(dir);
  d.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d.window));
  QSignalSpy ended(&d.window, &QtSettingsDialog::programEnded);

  // What the callback saw of the box. The false defaults remain if no message box came up, which
  // fails the checks on the icon and buttons.
  struct Shown {
    QString text;
    QString description;  // accessible, for a screen reader
    bool warning = false;
    bool okOnly = false;
  };
  // Arms the callback ahead of the click, because the click returns only after the box has been
  // closed. The Shown object has to stay alive until then.
  auto dismissBox = [](Shown* shown) {
    WhenModalOpens([shown](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        shown->text = box->text();
        if (QAccessibleInterface* described = QAccessible::queryAccessibleInterface(box)) {
          shown->description = described->text(QAccessible::Description);
        }
        shown->warning = box->icon() == QMessageBox::Warning;
        shown->okOnly = box->standardButtons() == QMessageBox::Ok;
      }
      modal->close();
    });
  };

  Shown conversion;
  d.Get<QLineEdit>("widthEdit")->setText(QStringLiteral("300px"));
  dismissBox(&conversion);
  QTest::mouseClick(d.Get<QPushButton>("okButton"), Qt::LeftButton);
  QCOMPARE(conversion.text, QStringLiteral("'300px' は整数ではありません"));
  // The text quotes the bad value, while the accessible description names the field it came from.
  QCOMPARE(conversion.description, QStringLiteral("「横幅」の値が整数ではありません"));
  QVERIFY(conversion.warning);
  QVERIFY(conversion.okOnly);
  QCOMPARE(ended.count(), 0);
  QVERIFY(d.window.isVisible());
  // A value that does not convert must stop the save before the file is touched.
  QCOMPARE(test::ReadFileOrFail(dir.File("dartlaunch.ini")), original);

  // A settings file that cannot be written: its directory does not exist.
  Dialog refused(dir, {"no-such-dir/x.ini"});
  refused.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&refused.window));
  QSignalSpy refusedEnded(&refused.window, &QtSettingsDialog::programEnded);
  Shown write;
  dismissBox(&write);
  QTest::mouseClick(refused.Get<QPushButton>("okButton"), Qt::LeftButton);
  QVERIFY2(write.text.startsWith(QString::fromStdString(dir.File("no-such-dir/x.ini")) +
                                 QStringLiteral(" に書き込めません")),
           write.text.toUtf8().constData());
  // A write error belongs to no field, so the box carries no description.
  QCOMPARE(write.description, QString());
  QCOMPARE(refusedEnded.count(), 0);
  QVERIFY(refused.window.isVisible());
}

// The stored Left is x and Top is y, so 30 and 40 become QPoint(30, 40). A stored position of
// -9000 each way must still give a window that can be seen.
void QtSettingsDialogTest::opensAtTheStoredPositionOnAScreen() {
  test::TempDir dir;
  dir.Write("dartlaunch.ini", "[Pos]\nTop=40\nLeft=30\n");
  dir.Write("far.ini", "[Pos]\nTop=-9000\nLeft=-9000\n");
  {
    Dialog d(dir);
    QCOMPARE(d.window.pos(), QPoint(30, 40));
  }
  Dialog far(dir, {"far.ini"});
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Requires some overlap with the screen, not that the whole window fits.
  QVERIFY(screen.intersects(far.window.frameGeometry()));
}

// Asks Qt's accessibility interface, as a screen reader would, for the name of the window and of
// each control, and checks where the control sits in the tree and which label belongs to it.
void QtSettingsDialogTest::screenReadersHearEveryControlByItsName() {
  test::TempDir dir;
  Dialog d(dir);
  d.window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&d.window));

  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&d.window);
  QVERIFY(window);
  QCOMPARE(window->role(), QAccessible::Dialog);
  QCOMPARE(window->text(QAccessible::Name), QStringLiteral("DartLaunchOpt"));

  // Driven by the layout table, so a control added there needs an accessible name and, if it is a
  // field, its label relation for this test to pass.
  for (const ControlLayout& layout : kDialogLayout) {
    QWidget* control = d.Get<QWidget>(layout.name);
    QAccessibleInterface* reported = QAccessible::queryAccessibleInterface(control);
    QVERIFY2(reported, layout.name);
    QCOMPARE(reported->text(QAccessible::Name), QString::fromUtf8(AccessibleNameOf(layout.control)));
    // Inside the dialog, through the form that scrolls where the screen is
    // too small for it.
    QAccessibleInterface* ancestor = reported->parent();
    while (ancestor && ancestor != window) ancestor = ancestor->parent();
    // The climb ends either at the window or with null at the top of the tree, and null fails
    // here. The number of levels between is left open.
    QCOMPARE(ancestor, window);
    // A field is labelled by its label, and by nothing else.
    const auto labels = reported->relations(QAccessible::Label);
    const std::optional<DialogControl> label = LabelOf(layout.control);
    // Controls for which LabelOf gives nothing must report no label at all, so a stray buddy fails
    // the test as well.
    QCOMPARE(labels.size(), label ? 1 : 0);
    if (label) {
      // Compares the objects themselves, so another label with the same text would not do.
      QCOMPARE(labels.front().first->object(), d.Get<QWidget>(LayoutOf(*label).name));
    }
  }
  // The captions shown stay as designed.
  QCOMPARE(d.Get<QPushButton>("browseSettingsFileButton")->text(), QStringLiteral("..."));
  QCOMPARE(d.Get<QLabel>("widthLabel")->text(), QStringLiteral("横幅"));
}

// Also run by CTest on a 1280x800 screen at scale 2, whose available area is
// less tall than the designed dialog.
void QtSettingsDialogTest::fitsTheScreenWithOkAndCancelReachable() {
  // Has two outcomes depending on the screen. With enough height the dialog must have its designed
  // size; otherwise it must be shorter, scroll vertically, and bring OK and Cancel into view by
  // keyboard.
  test::TempDir dir;
  // Placed low enough that the designed dialog would run off the bottom.
  dir.Write("dartlaunch.ini", "[Pos]\nTop=300\nLeft=30\n");
  Dialog d(dir);
  QtSettingsDialog& window = d.window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QRect area = window.screen()->availableGeometry();
  // Retried for a while, because the final position and frame can settle after the window is first
  // exposed.
  QTRY_VERIFY2(area.contains(window.frameGeometry()), "the dialog runs off the screen's available area");
  // Even when it has been made shorter, the window keeps a fixed size.
  QCOMPARE(window.minimumSize(), window.maximumSize());
  auto* ok = d.Get<QPushButton>("okButton");
  auto* cancel = d.Get<QPushButton>("cancelButton");
  // Maps the control into window coordinates, so scrolling is taken into account. It has to lie
  // wholly inside; one that is partly cut off does not count as shown.
  const auto shown = [&window](QWidget* control) {
    return QRect(QPoint(0, 0), window.size())
        .contains(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()));
  };
  const int frameHeight = window.frameGeometry().height() - window.height();
  // The frame takes part of the available height. For example, 400 available with a 30 high frame
  // leaves 370, less than the designed 446, so the checks for the scrolling form below apply.
  if (area.height() - frameHeight >= kDialogClientHeight) {
    // Room enough: the designed dialog, nothing scrolls.
    QCOMPARE(window.size(), QSize(kDialogClientWidth, kDialogClientHeight));
    // Mapped to the window because the button's own position is relative to its parent. With
    // nothing scrolled, it must be at its designed place.
    QCOMPARE(ok->mapTo(&window, QPoint(0, 0)), QPoint(48, 408));
    QVERIFY(shown(cancel));
    return;
  }
  QVERIFY(window.height() < kDialogClientHeight);
  auto* scroll = window.findChild<QScrollArea*>();
  QVERIFY(scroll != nullptr);
  // Only the height may give way: the vertical scroll bar must not take so much width that a
  // horizontal one is needed.
  QVERIFY(!scroll->horizontalScrollBar()->isVisible());
  QVERIFY(scroll->verticalScrollBar()->isVisible());
  QVERIFY(!shown(ok));
  // Tab from the control before OK brings OK into view, and Cancel with it.
  const ControlLayout& okLayout = kDialogLayout[static_cast<std::size_t>(DialogControl::OkButton)];
  // Found by tab number and not by position in the table, since the two orders differ. In the
  // designed order OK is 15, so this finds the control at 14.
  const auto before = std::find_if(kDialogLayout.begin(), kDialogLayout.end(), [&](const ControlLayout& l) {
    return l.tabIndex == okLayout.tabIndex - 1;
  });
  QVERIFY(before != kDialogLayout.end());
  // QApplication::focusWidget() reports a widget only while its window is active, and the Tab key
  // below is sent to that widget.
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  d.Get<QWidget>(before->name)->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), ok);
  QVERIFY(shown(ok));
  // Cancel does not have the focus, so scrolling just far enough for the focused button has to be
  // enough to show it too.
  QVERIFY(shown(cancel));
  QSignalSpy ended(&window, &QtSettingsDialog::programEnded);
  // Ends with a real click, which shows that the button works from its scrolled position.
  QTest::mouseClick(cancel, Qt::LeftButton);
  QCOMPARE(ended.count(), 1);
}

// Run by the end-to-end tests under a Wayland compositor; skipped elsewhere.
void QtSettingsDialogTest::nativeWaylandDialogIsNeverMaximized() {
  // On other platforms the slot is reported as skipped, not as passed.
  if (!gui::IsNativeWayland()) QSKIP("for native Wayland only");
  test::TempDir dir;
  Dialog d(dir);
  QtSettingsDialog& window = d.window;
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Taken after the window is exposed, so it is the size actually in use that the maximize request
  // must not change.
  const QSize size = window.size();
  // What the maximize button of the title bar Qt draws on Wayland does; the
  // compositor answers with the screen's size.
  window.windowHandle()->setWindowStates(Qt::WindowMaximized);
  // A fixed wait, because the right outcome is that nothing changes and there is no condition to
  // poll for. The compositor needs time to answer before the checks mean anything.
  QTest::qWait(1000);
  // Drawn anew (which a window of the wrong size cannot be); typed input stays.
  d.Get<QLineEdit>("widthEdit")->setText(QStringLiteral("640"));
  window.repaint();
  QTest::qWait(500);
  // All of these have to hold together: the state is not maximized, the size is the old one, and
  // the limits still equal it, so the window stays fixed after the request.
  QVERIFY(!window.isMaximized());
  QCOMPARE(window.size(), size);
  QCOMPARE(window.minimumSize(), size);
  QCOMPARE(window.maximumSize(), size);
  QCOMPARE(d.Get<QLineEdit>("widthEdit")->text(), QStringLiteral("640"));
}

}  // namespace dartlaunch

// Provides main() and the QApplication. The include that follows brings in the meta-object code,
// which is needed here because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(dartlaunch::QtSettingsDialogTest)
#include "qt_settings_dialog_qtest.moc"
