// The launcher window's drop-down list at any length: what laying it out,
// dropping it down, scrolling it, walking it with keys and drawing it ask of
// the model does not grow with the number of rows. Counted, not timed: the
// model counts every question it is asked. And the list as a screen reader
// meets it: a list of its rows, whose rows are made only when asked for.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAbstractListModel>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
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

// What a screen reader does to find one row far down the list: the list's
// interface, its number of rows, that row's name, state, place, the row at
// that place; the questions the model was asked meanwhile.
long long QuestionsForOneAccessibleRow(int rows) {
  Rig rig;
  QAbstractItemView* view = rig.window->comboBox()->view();
  CountingModel model(rows);
  view->setModel(&model);
  QWidget* popup = view->window();
  popup->resize(300, 120);
  popup->show();
  QCoreApplication::processEvents();
  const int row = rows / 2;
  view->scrollTo(model.index(row, 0), QAbstractItemView::PositionAtTop);

  const long long before = model.questions;
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  [&] {
    QVERIFY(list != nullptr);
    QCOMPARE(list->childCount(), rows);
    QAccessibleInterface* item = list->child(row);
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("entry number %1").arg(row));
    QVERIFY(!item->state().offscreen);
    const QRect place = item->rect();
    QVERIFY(!place.isEmpty());
    QCOMPARE(list->childAt(place.center().x(), place.center().y()), item);
    QCOMPARE(list->indexOfChild(item), row);
  }();
  const long long questions = model.questions - before;
  popup->hide();
  view->setModel(nullptr);
  return questions;
}

}  // namespace

class DropDownListTest : public QObject {
  Q_OBJECT

 private slots:
  void workDoesNotGrowWithTheRows();
  void preparingTheListMakesNoNativeChildWindows();
  void screenReaderMeetsAListOfTheEntries();
  void accessibleRowsFollowTheModelAndGoWithTheView();
  void askingForOneAccessibleRowDoesNotGrowWithTheRows();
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

// The list, named and described as the window names it, one item per row,
// each named by its entry, placed where it is drawn, selected as the view's
// row is; a child of its combo box (not of the window the list is shown in).
void DropDownListTest::screenReaderMeetsAListOfTheEntries() {
  Rig rig;
  QComboBox* combo = rig.window->comboBox();
  QAbstractItemView* view = combo->view();
  QStringListModel model({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
  view->setModel(&model);
  view->setAccessibleDescription(QStringLiteral("3 entries"));
  QWidget* popup = view->window();
  popup->resize(300, 120);
  popup->show();
  QCoreApplication::processEvents();

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  QVERIFY(list != nullptr);
  QCOMPARE(list->role(), QAccessible::List);
  QVERIFY(!view->accessibleName().isEmpty());
  QCOMPARE(list->text(QAccessible::Name), view->accessibleName());
  QCOMPARE(list->text(QAccessible::Description), QStringLiteral("3 entries"));
  QCOMPARE(list->parent(), QAccessible::queryAccessibleInterface(combo));
  QCOMPARE(list->childCount(), 3);
  QVERIFY(list->child(-1) == nullptr);
  QVERIFY(list->child(3) == nullptr);

  const QStringList names{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
  for (int row = 0; row < 3; ++row) {
    QAccessibleInterface* item = list->child(row);
    QVERIFY(item != nullptr);
    QVERIFY(item->isValid());
    QCOMPARE(item->role(), QAccessible::ListItem);
    QCOMPARE(item->text(QAccessible::Name), names[row]);
    QCOMPARE(item->parent(), list);
    QCOMPARE(list->indexOfChild(item), row);
    QCOMPARE(list->child(row), item);  // asked again: the same one
    const QRect drawn = view->visualRect(model.index(row, 0));
    QCOMPARE(item->rect(), QRect(view->viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
    QCOMPARE(list->childAt(item->rect().center().x(), item->rect().center().y()), item);
    QVERIFY(item->state().selectable);
    QVERIFY(!item->state().offscreen);
  }
  QVERIFY(list->indexOfChild(list) == -1);

  view->setCurrentIndex(model.index(1, 0));
  QVERIFY(!list->child(0)->state().selected);
  QVERIFY(list->child(1)->state().selected);
  QVERIFY(!list->child(2)->state().selected);

  // Rows scrolled out of sight are offscreen.
  QStringList many;
  for (int i = 0; i < 100; ++i) many << QStringLiteral("name %1").arg(i);
  model.setStringList(many);
  view->scrollTo(model.index(0, 0), QAbstractItemView::PositionAtTop);
  QVERIFY(!list->child(0)->state().offscreen);
  QVERIFY(list->child(99)->state().offscreen);
  QVERIFY(list->child(99)->state().invisible);
  popup->hide();
  QVERIFY(list->child(0)->state().offscreen);
  view->setModel(nullptr);
  QCOMPARE(list->childCount(), 0);
}

// Row interfaces are dropped when their rows move (a reset, rows inserted or
// removed, another model) and when the view goes; one kept past that would
// name another entry or outlive the view.
void DropDownListTest::accessibleRowsFollowTheModelAndGoWithTheView() {
  Rig rig;
  QAbstractItemView* view = rig.window->comboBox()->view();
  QStringListModel model({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
  view->setModel(&model);
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  QVERIFY(list != nullptr);
  const auto idOfRow = [&](int row) { return QAccessible::uniqueId(list->child(row)); };

  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"reset", [&] { model.setStringList({QStringLiteral("delta"), QStringLiteral("alpha"), QStringLiteral("beta")}); }},
      {"insert", [&] { model.insertRows(0, 1); }},
      {"remove", [&] { model.removeRows(0, 1); }},
      {"another model", [&] {
         static QStringListModel other({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
         view->setModel(&other);
       }},
  };
  for (const auto& [what, change] : changes) {
    const QAccessible::Id id = idOfRow(1);
    QVERIFY2(QAccessible::accessibleInterface(id) != nullptr, what);
    change();
    QVERIFY2(QAccessible::accessibleInterface(id) == nullptr, what);
    QCOMPARE(list->child(1)->text(QAccessible::Name), view->model()->index(1, 0).data().toString());
  }
  view->setModel(&model);
  model.setStringList({QStringLiteral("only")});
  QCOMPARE(list->childCount(), 1);
  QVERIFY(list->child(1) == nullptr);

  const QAccessible::Id row = idOfRow(0);
  const QAccessible::Id whole = QAccessible::uniqueId(list);
  rig.window.reset();
  QVERIFY(QAccessible::accessibleInterface(row) == nullptr);
  QVERIFY(QAccessible::accessibleInterface(whole) == nullptr);
}

// A screen reader asking for one row of millions asks the model about that
// row only: the same questions at any length.
void DropDownListTest::askingForOneAccessibleRowDoesNotGrowWithTheRows() {
  const long long few = QuestionsForOneAccessibleRow(100);
  if (QTest::currentTestFailed()) return;
  for (const int rows : {3000000, INT_MAX}) {
    const long long many = QuestionsForOneAccessibleRow(rows);
    if (QTest::currentTestFailed()) return;
    qInfo("questions to the model for one accessible row: %lld at 100 rows, %lld at %d rows", few, many, rows);
    QVERIFY2(many <= few + 20, qPrintable(QStringLiteral("%1 against %2 at %3 rows").arg(many).arg(few).arg(rows)));
  }
}

}  // namespace dartlaunch

QTEST_MAIN(dartlaunch::DropDownListTest)
#include "drop_down_list_qtest.moc"
