// The launcher window under the offscreen platform: keys arrive through the
// window system as a user's would (to the dropped-down list when it is open),
// commands go to a recording process starter, settings to real files.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/settings_file.h"
#include "gui/text_edge.h"
#include "gui/window_system.h"
#include "launcher/qt/qt_launcher_window.h"
#include "launcher/qt/message_box_sink.h"
#include "launcher/messages.h"
#include "launcher/system_services.h"
#include "tests/launcher/launcher_fakes.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

const char kEntries[] =
    "mail=/var/mail/root\n"
    "memo=/srv/notes/memo.txt\n"
    "Mailer=/opt/mailer/bin/mailer\n"
    "docs=/usr/share/doc/readme\n";

std::string Settings(const std::string& shiftTemplate = "files %D", int titleComboValue = 0,
                     const std::string& combo = "") {
  return "[Path]\napp_path=open %P\nshift_app_path=" + shiftTemplate +
         "\nEdit_path=\n[title]\ntitle_combo_value=" + std::to_string(titleComboValue) +
         "\n[Pos]\nWidth=320\nTop=100\nLeft=150\n" + combo;
}

// Lets window-system and posted events of earlier steps (and earlier tests'
// windows) run out, so that none of them lands on the next window.
void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// One launcher window over files in a temporary directory.
struct Rig {
  explicit Rig(const std::string& settingsText, const char* entries = kEntries) {
    Settle();
    dir.Write("dartlaunch.ini", settingsText);
    if (entries != nullptr) dir.Write("dartlaunch.dat", entries);
    window = std::make_unique<QtLauncherWindow>(
        LauncherServices{settings, files, messages, starter},
        dir.File("dartlaunch"), std::vector<std::string>{});
  }

  // Shows the window as the program does and waits until it is active.
  bool Show() {
    window->show();
    window->activateWindow();
    const bool active = QTest::qWaitForWindowActive(window.get());
    Settle();
    return active;
  }

  QComboBox* combo() const { return window->comboBox(); }
  QLineEdit* field() const { return window->comboBox()->lineEdit(); }
  bool popupShown() const { return window->comboBox()->view()->isVisible(); }

  // Keys go through the window system: with the list down they reach the list.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
  }
  void Type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) QTest::keyClick(window->windowHandle(), *c);
  }

  std::int32_t Stored(const char* key) const {
    return SettingsFile(dir.File("dartlaunch.ini")).ReadInteger("Pos", key, -99999);
  }

  test::TempDir dir;
  SystemSettingsAccess settings;
  SystemLauncherFiles files;
  test::RecordingMessages messages;
  test::RecordingStarter starter;
  std::unique_ptr<QtLauncherWindow> window;
};

}  // namespace

class LauncherWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void formHasTheLayoutOfTheOneLineWindow();
  void dropDownLineCountFollowsComboDown();
  void typingCompletesAndDropsTheListDown();
  void typingRightAfterActivationKeepsTheCompletion();
  void keyBeforeThePreparationLeavesTheIndexToItsThread();
  void windowPreparedHiddenDrawsAheadAtTheSizesItShowsAt();
  void completionKeepsTypedCaseAndSkipsWhatDoesNotMatch();
  void backspaceEditsWithoutCompleting();
  void inputMethodCompletesOnlyCommittedText();
  void inputMethodKeepsWorkingWithTheListDown();
  void enterStartsTheExpandedCommandAndCloses();
  void shiftEnterUsesItsTemplateOrFallsBack_data();
  void shiftEnterUsesItsTemplateOrFallsBack();
  void fixedCommandsWorkWithTheListUpOrDown_data();
  void fixedCommandsWorkWithTheListUpOrDown();
  void modifiedLettersTypeNothing();
  void escClosesAndWritesTheGeometry();
  void fieldFillsTheWindowAndTheWidthRoundTrips();
  void nativeWaylandStoresTheWidthAndKeepsThePosition();
  void nativeWaylandWindowIsNeverMaximized();
  void enterOnUnknownTextKeepsWindowAndText();
  void captionFollowsTheCompletedEntry();
  void choosingOrWalkingTheListPutsTheNameInTheField();
  void failedStartIsShownAndTheWindowCloses();
  void messageBoxIsModalAndNoLossOfFocus();
  void anotherProgramsWindowTakingActivationCloses();
  void applicationDeactivationClosesAndRepeatsHarmlessly();
  void unreadableEntryListLeavesAnEmptyListWithoutTheHook();
  void startupFailureEndsBeforeTheWindowShows();
  void screenReadersHearTheWindowTheFieldAndTheListOfEntries();
};

void LauncherWindowTest::formHasTheLayoutOfTheOneLineWindow() {
  Rig rig(Settings());
  QVERIFY(!rig.window->EndRequested());
  QCOMPARE(rig.window->objectName(), QStringLiteral("launcherWindow"));
  QCOMPARE(rig.window->windowTitle(), QStringLiteral("DartLaunch"));
  QVERIFY(rig.Show());
  // The outer size counts the frame the platform draws (offscreen: 2 pixels).
  QCOMPARE(rig.window->frameGeometry(), QRect(150, 100, 320, 47));
  QCOMPARE(rig.window->minimumSize(), rig.window->maximumSize());
  const Qt::WindowFlags flags = rig.window->windowFlags();
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QComboBox* combo = rig.window->findChild<QComboBox*>(QStringLiteral("entryCombo"));
  QCOMPARE(combo, rig.combo());
  QVERIFY(combo->isEditable());
  QCOMPARE(combo->pos(), QPoint(0, 0));
  QCOMPARE(combo->width(), rig.window->width());
  QCOMPARE(combo->count(), 4);
  QCOMPARE(combo->itemText(2), QStringLiteral("Mailer"));
  QCOMPARE(combo->maxVisibleItems(), 5);
  QCOMPARE(combo->sizeAdjustPolicy(), QComboBox::AdjustToMinimumContentsLengthWithIcon);
  QVERIFY(combo->completer() == nullptr);
  QVERIFY(rig.field()->text().isEmpty());
  QVERIFY(combo->hasFocus());
}

void LauncherWindowTest::dropDownLineCountFollowsComboDown() {
  Rig off(Settings("", 0, "[combo]\ncombo_down=0\ndowncount=12\n"));
  QCOMPARE(off.combo()->maxVisibleItems(), 5);
  Rig on(Settings("", 0, "[combo]\ncombo_down=1\ndowncount=12\n"));
  QCOMPARE(on.combo()->maxVisibleItems(), 12);
}

void LauncherWindowTest::typingCompletesAndDropsTheListDown() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  rig.Type("m");
  QVERIFY(rig.popupShown());
  QCOMPARE(rig.field()->text(), QStringLiteral("mail"));
  QCOMPARE(rig.field()->selectedText(), QStringLiteral("ail"));
  // The second letter reaches the list, which is down now.
  rig.Type("a");
  QCOMPARE(rig.field()->text(), QStringLiteral("mail"));
  QCOMPARE(rig.field()->selectedText(), QStringLiteral("il"));
  QCOMPARE(rig.field()->cursorPosition(), 4);
  QCOMPARE(rig.combo()->view()->currentIndex().row(), 0);
  QVERIFY(rig.popupShown());
  // The popup appearing is no loss of focus.
  QVERIFY(rig.window->isVisible());
  // A typed letter replaces the selection; the first name in file order wins.
  rig.Type("i");
  QCOMPARE(rig.field()->text(), QStringLiteral("mail"));
  QCOMPARE(rig.field()->selectedText(), QStringLiteral("l"));
  rig.Type("le");
  QCOMPARE(rig.field()->text(), QStringLiteral("mailer"));
  QCOMPARE(rig.field()->selectedText(), QStringLiteral("r"));
  QCOMPARE(rig.combo()->view()->currentIndex().row(), 2);
}

void LauncherWindowTest::typingRightAfterActivationKeepsTheCompletion() {
  Rig rig(Settings());
  rig.window->show();
  rig.window->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
  // No pause: the keys come in together with the activation.
  rig.Type("ma");
  QCOMPARE(rig.field()->text(), QStringLiteral("mail"));
  QCOMPARE(rig.field()->selectedText(), QStringLiteral("il"));
}

// A key that comes once the window is painted but before the preparation
// for typing has had a turn of the event loop: its lookup leaves the index
// to a thread of its own, started then, instead of building it itself (at a
// million names, a wait the key would show).
void LauncherWindowTest::keyBeforeThePreparationLeavesTheIndexToItsThread() {
  Rig rig(Settings());
  rig.window->show();
  // The first painting, with no turn of the event loop after it.
  QPaintEvent paint(rig.window->rect());
  QCoreApplication::sendEvent(rig.window.get(), &paint);
  rig.Type("ma");
  QCOMPARE(rig.field()->text(), QStringLiteral("mail"));
  QCOMPARE(rig.field()->selectedText(), QStringLiteral("il"));
  std::thread index = rig.window->TakeIndexThread();
  QVERIFY2(index.joinable(), "the first lookup built the index itself");
  index.join();
}

// A window built ahead and kept hidden, as the resident launcher keeps one,
// expecting the frame its last window had: the back buffers made beforehand
// are the ones its first showing and its first drop-down paint into, not
// buffers of another size made again then. (Its field has the window's width
// only from the window's show on; its frame only from its mapping.)
void LauncherWindowTest::windowPreparedHiddenDrawsAheadAtTheSizesItShowsAt() {
  QMargins frame;
  {
    Rig last(Settings());
    QVERIFY(last.Show());
    frame = last.window->Frame();
  }
  Rig rig(Settings());
  rig.window->ExpectFrame(frame);
  rig.window->PrepareForShowing();
  rig.window->PrepareForTyping();
  QWidget* list = rig.combo()->view()->window();
  QVERIFY(rig.window->backingStore() != nullptr && list->backingStore() != nullptr);
  const QSize window = rig.window->backingStore()->size();
  const QSize listDrawn = list->backingStore()->size();
  QCOMPARE(window, rig.window->size());
  QVERIFY(rig.Show());
  rig.Type("m");
  QVERIFY(rig.popupShown());
  QCOMPARE(rig.window->size(), window);
  QCOMPARE(list->size(), listDrawn);
  QCOMPARE(list->width(), rig.combo()->width());
}

void LauncherWindowTest::completionKeepsTypedCaseAndSkipsWhatDoesNotMatch() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  rig.Type("ME");
  QCOMPARE(rig.field()->text(), QStringLiteral("MEmo"));
  QCOMPARE(rig.field()->selectedText(), QStringLiteral("mo"));
  rig.Type("x");
  QCOMPARE(rig.field()->text(), QStringLiteral("MEx"));
  QVERIFY(!rig.field()->hasSelectedText());
  QVERIFY(!rig.combo()->view()->currentIndex().isValid());
}

void LauncherWindowTest::backspaceEditsWithoutCompleting() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  rig.Type("ma");
  rig.Key(Qt::Key_Backspace);  // removes the selected "il"
  QCOMPARE(rig.field()->text(), QStringLiteral("ma"));
  // Enter goes by the text, not by the row the list still highlights.
  QVERIFY(rig.popupShown());
  rig.Key(Qt::Key_Return);
  QVERIFY(rig.starter.started.empty());
  QVERIFY(rig.window->isVisible());
  QCOMPARE(rig.field()->text(), QStringLiteral("ma"));
  rig.Key(Qt::Key_Backspace);
  QCOMPARE(rig.field()->text(), QStringLiteral("m"));
  QVERIFY(!rig.field()->hasSelectedText());
  rig.Key(Qt::Key_Left);
  rig.Key(Qt::Key_Delete);
  QCOMPARE(rig.field()->text(), QString());
}

void LauncherWindowTest::inputMethodCompletesOnlyCommittedText() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  QInputMethodEvent composing(QStringLiteral("ま"), {});
  QApplication::sendEvent(rig.combo(), &composing);
  QVERIFY(!rig.popupShown());
  QVERIFY(rig.field()->text().isEmpty());
  QInputMethodEvent committed;
  committed.setCommitString(QStringLiteral("ma"));
  QApplication::sendEvent(rig.combo(), &committed);
  QVERIFY(rig.popupShown());
  QCOMPARE(rig.field()->text(), QStringLiteral("mail"));
  QCOMPARE(rig.field()->selectedText(), QStringLiteral("il"));
}

void LauncherWindowTest::inputMethodKeepsWorkingWithTheListDown() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  rig.Type("m");
  QVERIFY(rig.popupShown());
  QCOMPARE(rig.field()->text(), QStringLiteral("mail"));

  // An input method talks to whatever object has the focus, the way the
  // platform's input context does, and keeps its state per window: the focus
  // stays with the field (or the box that forwards to it) in the launcher's
  // window, which accepts input methods.
  QObject* focus = QGuiApplication::focusObject();
  QVERIFY(focus == rig.combo() || focus == rig.field());
  QVERIFY(QGuiApplication::focusWindow() != rig.combo()->view()->window()->windowHandle());
  QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImSurroundingText);
  QApplication::sendEvent(focus, &query);
  QVERIFY(query.value(Qt::ImEnabled).toBool());
  QCOMPARE(query.value(Qt::ImSurroundingText).toString(), QStringLiteral("mail"));

  // Composing goes into the field, replacing the completed part as typing
  // would, and completes nothing; the list stays down.
  QInputMethodEvent composing(QStringLiteral("え"), {});
  QApplication::sendEvent(QGuiApplication::focusObject(), &composing);
  QVERIFY(rig.popupShown());
  QCOMPARE(rig.field()->text(), QStringLiteral("m"));
  // The committed text replaces the completed part and completes again.
  QInputMethodEvent committed;
  committed.setCommitString(QStringLiteral("e"));
  QApplication::sendEvent(QGuiApplication::focusObject(), &committed);
  QVERIFY(rig.popupShown());
  QCOMPARE(rig.field()->text(), QStringLiteral("memo"));
  QCOMPARE(rig.field()->selectedText(), QStringLiteral("mo"));
  rig.Key(Qt::Key_Return);
  QCOMPARE(rig.starter.started, std::vector<std::string>{"open /srv/notes/memo.txt"});
}

void LauncherWindowTest::enterStartsTheExpandedCommandAndCloses() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  rig.Type("ma");
  QVERIFY(rig.popupShown());
  rig.Key(Qt::Key_Return);
  QCOMPARE(rig.starter.started, std::vector<std::string>{"open /var/mail/root"});
  QVERIFY(!rig.window->isVisible());
  QVERIFY(!rig.popupShown());
  QVERIFY(rig.window->launcher().Entries() == nullptr);
  QCOMPARE(rig.combo()->count(), 0);
  QCOMPARE(rig.Stored("Width"), 320);
  QVERIFY(rig.messages.shown.empty());
}

void LauncherWindowTest::shiftEnterUsesItsTemplateOrFallsBack_data() {
  QTest::addColumn<QString>("shiftTemplate");
  QTest::addColumn<QString>("started");
  QTest::newRow("shift_app_path set") << "files %D" << "files /var/mail";
  QTest::newRow("shift_app_path empty") << "" << "open /var/mail/root";
}

void LauncherWindowTest::shiftEnterUsesItsTemplateOrFallsBack() {
  QFETCH(QString, shiftTemplate);
  QFETCH(QString, started);
  Rig rig(Settings(shiftTemplate.toStdString()));
  QVERIFY(rig.Show());
  rig.Type("ma");
  rig.Key(Qt::Key_Return, Qt::ShiftModifier);
  QCOMPARE(rig.starter.started, std::vector<std::string>{started.toStdString()});
  QVERIFY(!rig.window->isVisible());
}

void LauncherWindowTest::fixedCommandsWorkWithTheListUpOrDown_data() {
  QTest::addColumn<bool>("listDown");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("started");  // %1: the temporary directory
  for (const bool down : {false, true}) {
    const char* state = down ? "list down" : "list up";
    QTest::addRow("Ctrl+D, %s", state) << down << int(Qt::Key_D) << int(Qt::ControlModifier)
                                       << "xdg-open %1dartlaunch.dat";
    QTest::addRow("Ctrl+I, %s", state) << down << int(Qt::Key_I) << int(Qt::ControlModifier)
                                       << "xdg-open %1dartlaunch.ini";
    QTest::addRow("F12, %s", state) << down << int(Qt::Key_F12) << int(Qt::NoModifier)
                                    << "%1dartlaunchopt";
    QTest::addRow("Ctrl+F12, %s", state) << down << int(Qt::Key_F12) << int(Qt::ControlModifier)
                                         << "%1dartlaunchopt";
  }
}

void LauncherWindowTest::fixedCommandsWorkWithTheListUpOrDown() {
  QFETCH(bool, listDown);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QString, started);
  Rig rig(Settings());
  QVERIFY(rig.Show());
  if (listDown) {
    rig.Type("me");
    QVERIFY(rig.popupShown());
  }
  rig.Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  const std::string expected = started.arg(QString::fromStdString(rig.dir.Path())).toStdString();
  QCOMPARE(rig.starter.started, std::vector<std::string>{expected});
  QVERIFY(!rig.window->isVisible());
  QCOMPARE(rig.Stored("Left"), 150);
}

void LauncherWindowTest::modifiedLettersTypeNothing() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  rig.Key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  rig.Key(Qt::Key_D, Qt::AltModifier);
  rig.Key(Qt::Key_E, Qt::ControlModifier);
  QVERIFY(rig.field()->text().isEmpty());
  QVERIFY(!rig.popupShown());
  QVERIFY(rig.starter.started.empty());
  QVERIFY(rig.window->isVisible());
  rig.Type("d");
  QCOMPARE(rig.field()->text(), QStringLiteral("docs"));
}

void LauncherWindowTest::escClosesAndWritesTheGeometry() {
  for (const bool listDown : {false, true}) {
    Rig rig(Settings());
    QVERIFY(rig.Show());
    rig.window->move(260, 420);  // the user moved the window
    QTRY_COMPARE(rig.window->frameGeometry().topLeft(), QPoint(260, 420));
    if (listDown) rig.Type("ma");
    QCOMPARE(rig.popupShown(), listDown);
    rig.Key(Qt::Key_Escape);
    QVERIFY(!rig.window->isVisible());
    QVERIFY(rig.starter.started.empty());
    QCOMPARE(rig.Stored("Width"), 320);
    QCOMPARE(rig.Stored("Top"), 420);
    QCOMPARE(rig.Stored("Left"), 260);
  }
}

// Also run by CTest at scales 1.5, 1.75 and 2 (QT_SCALE_FACTOR), where the
// frame's margins are rounded to the scale.
void LauncherWindowTest::fieldFillsTheWindowAndTheWidthRoundTrips() {
  if (gui::IsNativeWayland()) QSKIP("positions are not known on native Wayland");
  for (const int width : {320, 333, 401}) {
    Rig rig("[Path]\napp_path=open %P\n[Pos]\nWidth=" + std::to_string(width) +
            "\nTop=100\nLeft=150\n");
    QVERIFY(rig.Show());
    QCOMPARE(rig.combo()->geometry(), rig.window->rect());
    QVERIFY(rig.combo()->height() >= rig.combo()->sizeHint().height());
    rig.Key(Qt::Key_Escape);
    QCOMPARE(rig.Stored("Width"), width);
  }
}

// Run by the end-to-end tests under a Wayland compositor; skipped elsewhere.
void LauncherWindowTest::nativeWaylandStoresTheWidthAndKeepsThePosition() {
  if (!gui::IsNativeWayland()) QSKIP("for native Wayland only");
  Rig rig(Settings());
  rig.window->show();
  QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
  Settle();
  // Under whatever decoration the compositor or Qt adds, the field has its
  // full height and fills the window.
  QVERIFY(rig.combo()->height() >= rig.combo()->sizeHint().height());
  QCOMPARE(rig.combo()->geometry(), rig.window->rect());
  rig.window->close();
  QCOMPARE(rig.Stored("Width"), 320);
  QCOMPARE(rig.Stored("Top"), 100);
  QCOMPARE(rig.Stored("Left"), 150);
}

// Run by the end-to-end tests under a Wayland compositor; skipped elsewhere.
void LauncherWindowTest::nativeWaylandWindowIsNeverMaximized() {
  if (!gui::IsNativeWayland()) QSKIP("for native Wayland only");
  Rig rig(Settings());
  rig.window->show();
  QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
  Settle();
  const QSize size = rig.window->size();
  // What the maximize button of the title bar Qt draws on Wayland does. The
  // compositor answers with the screen's size, which a window of fixed size
  // cannot take: the connection would end with a protocol error.
  rig.window->windowHandle()->setWindowStates(Qt::WindowMaximized);
  QTest::qWait(1000);  // the compositor's answers
  // Drawn anew (which a window of the wrong size cannot be).
  rig.field()->setText(QStringLiteral("mail"));
  rig.window->repaint();
  QTest::qWait(500);
  QVERIFY(!rig.window->isMaximized());
  QCOMPARE(rig.window->size(), size);
  QCOMPARE(rig.window->minimumSize(), size);
  QCOMPARE(rig.window->maximumSize(), size);
  QCOMPARE(rig.combo()->geometry(), rig.window->rect());
  rig.window->close();
  QCOMPARE(rig.Stored("Width"), 320);
}

void LauncherWindowTest::enterOnUnknownTextKeepsWindowAndText() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  const std::string before = ReadAll(rig.dir.File("dartlaunch.ini"));
  rig.Type("zz");
  rig.Key(Qt::Key_Return);
  QVERIFY(rig.window->isVisible());
  QCOMPARE(rig.field()->text(), QStringLiteral("zz"));
  QVERIFY(rig.starter.started.empty());
  QCOMPARE(ReadAll(rig.dir.File("dartlaunch.ini")), before);
}

void LauncherWindowTest::captionFollowsTheCompletedEntry() {
  Rig rig(Settings("", 1));
  QVERIFY(rig.Show());
  QCOMPARE(rig.window->windowTitle(), QStringLiteral("DartLaunch"));
  rig.Type("m");
  QCOMPARE(rig.window->windowTitle(), QStringLiteral("/var/mail/root"));
  rig.Type("e");
  QCOMPARE(rig.window->windowTitle(), QStringLiteral("/srv/notes/memo.txt"));
  // Deleting until nothing matches leaves the caption in place.
  rig.Key(Qt::Key_Backspace);
  rig.Type("x");
  QCOMPARE(rig.field()->text(), QStringLiteral("mex"));
  QCOMPARE(rig.window->windowTitle(), QStringLiteral("/srv/notes/memo.txt"));
}

void LauncherWindowTest::choosingOrWalkingTheListPutsTheNameInTheField() {
  Rig rig(Settings("", 1));
  QVERIFY(rig.Show());
  rig.Type("me");
  QAbstractItemView* view = rig.combo()->view();
  rig.Key(Qt::Key_Down);
  QCOMPARE(view->currentIndex().row(), 2);
  QCOMPARE(rig.field()->text(), QStringLiteral("Mailer"));
  QCOMPARE(rig.window->windowTitle(), QStringLiteral("/opt/mailer/bin/mailer"));
  rig.Key(Qt::Key_Return);
  QCOMPARE(rig.starter.started, std::vector<std::string>{"open /opt/mailer/bin/mailer"});

  Rig click(Settings("", 1));
  QVERIFY(click.Show());
  click.combo()->showPopup();
  QAbstractItemView* list = click.combo()->view();
  QTRY_VERIFY(list->isVisible());
  const QRect row = list->visualRect(click.combo()->model()->index(3, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
  QTRY_VERIFY(!click.popupShown());
  QCOMPARE(click.field()->text(), QStringLiteral("docs"));
  QCOMPARE(click.window->windowTitle(), QStringLiteral("/usr/share/doc/readme"));
  QVERIFY(click.window->isVisible());
}

void LauncherWindowTest::failedStartIsShownAndTheWindowCloses() {
  Rig rig(Settings());
  rig.starter.failWith = "No such file or directory";
  QVERIFY(rig.Show());
  rig.Type("do");
  rig.Key(Qt::Key_Return);
  QCOMPARE(rig.messages.shown, std::vector<std::string>{StartFailedMessage(
                                   "open /usr/share/doc/readme", "No such file or directory")});
  QVERIFY(!rig.window->isVisible());
  QCOMPARE(rig.Stored("Width"), 320);
}

void LauncherWindowTest::messageBoxIsModalAndNoLossOfFocus() {
  Settle();
  test::TempDir dir;
  dir.Write("dartlaunch.ini", Settings());
  dir.Write("dartlaunch.dat", kEntries);
  SystemSettingsAccess settings;
  SystemLauncherFiles files;
  MessageBoxSink messages;
  test::RecordingStarter starter;
  starter.failWith = "Permission denied";
  QtLauncherWindow window({settings, files, messages, starter}, dir.File("dartlaunch"), {});
  messages.SetParent(&window);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  Settle();

  // Answers the box once it has taken the focus, noting what was on screen.
  QString shownText;
  int buttons = 0;
  bool launcherStayed = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !QTest::qWaitForWindowActive(box)) return;
    poll.stop();
    Settle();
    shownText = box->text();
    buttons = static_cast<int>(box->buttons().size());
    launcherStayed = window.isVisible();
    box->button(QMessageBox::Ok)->click();
  });
  poll.start();

  QTest::keyClick(window.windowHandle(), 'd');
  QTest::keyClick(window.windowHandle(), Qt::Key_Return);  // with the list down
  QCOMPARE(shownText, gui::ToQString(StartFailedMessage("open /usr/share/doc/readme",
                                                       "Permission denied")));
  QCOMPARE(buttons, 1);
  QVERIFY(launcherStayed);  // the box taking the focus did not close the launcher
  QTRY_VERIFY(!window.isVisible());  // then it closed as after any command
  QCOMPARE(SettingsFile(dir.File("dartlaunch.ini")).ReadInteger("Pos", "Width", 0), 320);
}

void LauncherWindowTest::anotherProgramsWindowTakingActivationCloses() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  rig.Type("ma");  // with the list down
  QWidget other;
  other.setWindowTitle(QStringLiteral("another program"));
  other.setGeometry(700, 500, 120, 80);
  other.show();
  other.activateWindow();
  QTRY_VERIFY(!rig.window->isVisible());
  QVERIFY(rig.starter.started.empty());
  QCOMPARE(rig.Stored("Top"), 100);
}

void LauncherWindowTest::applicationDeactivationClosesAndRepeatsHarmlessly() {
  Rig rig(Settings());
  QVERIFY(rig.Show());
  rig.window->move(30, 40);
  QTRY_COMPARE(rig.window->frameGeometry().topLeft(), QPoint(30, 40));
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  QVERIFY(!rig.window->isVisible());
  QVERIFY(rig.window->launcher().Entries() == nullptr);
  QCOMPARE(rig.Stored("Left"), 30);
  // A started program taking the focus while the launcher ends asks again.
  rig.dir.Write("dartlaunch.ini", Settings());
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  QVERIFY(rig.window->launcher().Entries() == nullptr);
  QCOMPARE(rig.combo()->count(), 0);
  QCOMPARE(rig.Stored("Left"), 30);  // written again, same values
  QVERIFY(rig.messages.shown.empty());
}

void LauncherWindowTest::unreadableEntryListLeavesAnEmptyListWithoutTheHook() {
  test::TempDir dir;
  dir.Write("dartlaunch.ini", Settings());
  test::FakeFiles files;  // the entry list exists but another program holds it
  files.contents[dir.File("dartlaunch.ini")] = "";
  files.unreadable.insert(dir.File("dartlaunch.dat"));
  SystemSettingsAccess settings;
  test::RecordingMessages messages;
  test::RecordingStarter starter;
  QtLauncherWindow window({settings, files, messages, starter}, dir.File("dartlaunch"), {});
  QVERIFY(!window.EndRequested());
  QCOMPARE(messages.shown, std::vector<std::string>{EntryListUnreadableMessage(
                               dir.File("dartlaunch.dat"), std::generic_category().message(EACCES))});
  QCOMPARE(window.comboBox()->count(), 0);
  QCOMPARE(window.comboBox()->view()->accessibleDescription(), QStringLiteral("0 件"));
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  QVERIFY(window.isVisible());  // not hooked
  QTest::keyClick(window.windowHandle(), Qt::Key_Return);
  QVERIFY(starter.started.empty());
  QVERIFY(window.isVisible());
}

void LauncherWindowTest::screenReadersHearTheWindowTheFieldAndTheListOfEntries() {
  Rig rig(Settings("files %D", 1));
  QVERIFY(rig.Show());
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(rig.window.get());
  QVERIFY(window);
  QCOMPARE(window->role(), QAccessible::Window);
  QCOMPARE(window->text(QAccessible::Name), QStringLiteral("DartLaunch"));

  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(rig.field());
  QVERIFY(field);
  QCOMPARE(field->role(), QAccessible::EditableText);
  QCOMPARE(field->text(QAccessible::Name), QStringLiteral("起動する項目"));

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rig.combo()->view());
  QVERIFY(list);
  QCOMPARE(list->role(), QAccessible::List);
  QCOMPARE(list->text(QAccessible::Name), QStringLiteral("項目の一覧"));
  QCOMPARE(list->text(QAccessible::Description), QStringLiteral("4 件"));

  // The window's name is its caption, as it changes with the selection.
  rig.Type("me");
  QCOMPARE(rig.window->windowTitle(), QStringLiteral("/srv/notes/memo.txt"));
  QCOMPARE(window->text(QAccessible::Name), QStringLiteral("/srv/notes/memo.txt"));
  QCOMPARE(field->text(QAccessible::Name), QStringLiteral("起動する項目"));
}

void LauncherWindowTest::startupFailureEndsBeforeTheWindowShows() {
  Rig rig(Settings(), nullptr);  // no entry list
  QVERIFY(rig.window->EndRequested());
  QVERIFY(!rig.window->isVisible());
  QCOMPARE(rig.messages.shown, std::vector<std::string>{EntryListMissingMessage()});
  QVERIFY(rig.starter.started.empty());
}

}  // namespace dartlaunch

QTEST_MAIN(dartlaunch::LauncherWindowTest)
#include "qt_launcher_window_qtest.moc"
