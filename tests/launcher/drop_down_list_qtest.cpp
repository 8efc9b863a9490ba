// The launcher window's drop-down list at any length: what laying it out,
// dropping it down, scrolling it, walking it with keys and drawing it ask of
// the model does not grow with the number of rows. Counted, not timed: the
// model counts every question it is asked.
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "launcher/qt/qt_launcher_window.h"
#include "launcher/system_services.h"
#include "tests/launcher/launcher_fakes.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch {
namespace {

// A list of `rows` names made up on demand, which counts what it is asked.
class CountingModel : public QAbstractListModel {
 public:
  explicit CountingModel(int rows) : rows_(rows) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    ++questions;
    return parent.isValid() ? 0 : rows_;
  }
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override {
    ++questions;
    return QAbstractListModel::index(row, column, parent);
  }
  QVariant data(const QModelIndex& index, int role) const override {
    ++questions;
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
    return QStringLiteral("entry number %1").arg(index.row());
  }

  mutable long long questions = 0;

 private:
  int rows_;
};

// One launcher window over a small list in a temporary directory; the tests
// put their own model under its drop-down list's view.
struct Rig {
  Rig() {
    dir.Write("dartlaunch.ini", "[Path]\napp_path=open %P\n[Pos]\nWidth=320\nTop=100\nLeft=150\n");
    dir.Write("dartlaunch.dat", "mail=/var/mail/root\n");
    window = std::make_unique<QtLauncherWindow>(LauncherServices{settings, files, messages, starter},
                                                dir.File("dartlaunch"), std::vector<std::string>{});
  }
  test::TempDir dir;
  SystemSettingsAccess settings;
  SystemLauncherFiles files;
  test::RecordingMessages messages;
  test::RecordingStarter starter;
  std::unique_ptr<QtLauncherWindow> window;
};

// A key as the window hands it to the list (past the window's own filters).
void SendKey(QAbstractItemView* view, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  static_cast<QObject*>(view)->event(&press);
}

// Everything a show and a few keys do to the list's view; the questions the
// model was asked meanwhile. Checks on the way that the view answers right
// at this length.
long long QuestionsForAShowAndKeys(int rows) {
  Rig rig;
  QAbstractItemView* view = rig.window->comboBox()->view();
  CountingModel model(rows);
  view->setModel(&model);
  QWidget* popup = view->window();

  view->doItemsLayout();
  popup->resize(300, 120);
  popup->show();
  QCoreApplication::processEvents();

  const QModelIndex middle = model.index(rows / 2, 0);
  view->setCurrentIndex(middle);
  view->scrollTo(middle, QAbstractItemView::PositionAtTop);
  [&] { QCOMPARE(view->indexAt(view->visualRect(middle).center()), middle); }();
  SendKey(view, Qt::Key_Down);
  [&] { QCOMPARE(view->currentIndex().row(), rows / 2 + 1); }();
  SendKey(view, Qt::Key_PageDown);
  SendKey(view, Qt::Key_End);
  [&] { QCOMPARE(view->currentIndex().row(), rows - 1); }();
  [&] { QVERIFY(view->viewport()->rect().intersects(view->visualRect(view->currentIndex()))); }();
  // The scroll bar reaches the last row, whatever the number of rows.
  [&] {
    const int rowHeight = view->visualRect(view->currentIndex()).height();
    QVERIFY(rowHeight > 0);
    const QScrollBar* bar = view->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(bar->maximum(), rows - std::max(1, view->viewport()->height() / rowHeight));
  }();
  SendKey(view, Qt::Key_Up);
  SendKey(view, Qt::Key_Home);
  [&] { QCOMPARE(view->currentIndex().row(), 0); }();
  view->scrollTo(model.index(rows - 1, 0), QAbstractItemView::EnsureVisible);
  popup->grab();
  popup->resize(300, 200);
  QCoreApplication::processEvents();
  popup->grab();
  popup->hide();

  const long long questions = model.questions;
  view->setModel(nullptr);
  return questions;
}

}  // namespace

class DropDownListTest : public QObject {
  Q_OBJECT

 private slots:
  void workDoesNotGrowWithTheRows();
  void preparingTheListMakesNoNativeChildWindows();
};

void DropDownListTest::workDoesNotGrowWithTheRows() {
  const long long few = QuestionsForAShowAndKeys(100);
  if (QTest::currentTestFailed()) return;
  // Three million rows, and as many as a model can have.
  for (const int rows : {3000000, INT_MAX}) {
    const long long many = QuestionsForAShowAndKeys(rows);
    if (QTest::currentTestFailed()) return;
    qInfo("questions to the model: %lld at 100 rows, %lld at %d rows", few, many, rows);
    // A few rows drawn, a few rows walked: the same work at any length.
    QVERIFY2(many <= few + 200, qPrintable(QStringLiteral("%1 against %2 at %3 rows").arg(many).arg(few).arg(rows)));
  }
}

// The drop-down list's own window is made ahead, so that the first drop-down
// does not wait for it; the window's children stay drawn into the window's
// own (a native window per child costs X requests at every map and paint).
void DropDownListTest::preparingTheListMakesNoNativeChildWindows() {
  Rig rig;
  rig.window->PrepareForTyping();
  QWidget* popup = rig.window->comboBox()->view()->window();
  QVERIFY(popup != rig.window.get());
  QVERIFY(popup->internalWinId() != 0);
  for (QWidget* child : std::vector<QWidget*>{rig.window->comboBox(), rig.window->comboBox()->lineEdit()}) {
    QVERIFY2(child->internalWinId() == 0, child->metaObject()->className());
    QVERIFY2(!child->testAttribute(Qt::WA_NativeWindow), child->metaObject()->className());
  }
}

}  // namespace dartlaunch

QTEST_MAIN(dartlaunch::DropDownListTest)
#include "drop_down_list_qtest.moc"
