/*
 * Answers assistive technologies about a view by making a small object for a row when it is asked
 * for and registering it with Qt, which then owns it. rows_ keeps the registered id under the row
 * number, and lookups by position, by focus and by event meet in child. That method calls
 * FollowModel before it looks, so rows made for another model are gone by then; signals from the
 * model that may shift rows empty rows_ as well. The state that follows the model is mutable
 * because Qt asks through const methods.
 */
#include "launcher/qt/uniform_row_view_accessible.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "launcher/qt/uniform_row_view.h"

namespace dartlaunch {
namespace {

// One row of a UniformRowView; asks the view about the row each time.
class RowAccessible : public QAccessibleInterface {
 public:
  RowAccessible(UniformRowView* view, int row) : view_(view), row_(row) {}

  const UniformRowView* view() const { return view_; }
  int row() const { return row_; }

  bool isValid() const override {
    // view_ turns null when the view is destroyed. Only the upper bound is tested, since child
    // makes no row below 0.
    return view_ && view_->model() != nullptr && row_ < view_->model()->rowCount(view_->rootIndex());
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    if (!view_) return nullptr;
    return view_->window()->windowHandle();
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Name || !isValid()) return QString();
    return Index().data(Qt::DisplayRole).toString();
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!isValid()) return QRect();
    // visualRect speaks in viewport coordinates, so the viewport does the mapping; the view's own
    // origin may differ by its frame.
    const QRect place = view_->visualRect(Index());
    return QRect(view_->viewport()->mapToGlobal(place.topLeft()), place.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const QModelIndex index = Index();
    const Qt::ItemFlags flags = index.flags();
    state.disabled = !(flags & Qt::ItemIsEnabled);
    state.selectable = (flags & Qt::ItemIsSelectable) != 0;
    state.focusable = true;
    const QItemSelectionModel* selection = view_->selectionModel();
    state.selected = selection != nullptr && selection->isSelected(index);
    state.focused = (view_->hasFocus() || view_->viewport()->hasFocus()) && view_->currentIndex() == index;
    // A row that is partly in the viewport counts as on screen.
    if (!view_->isVisible() || !view_->viewport()->rect().intersects(view_->visualRect(index))) {
      state.invisible = true;
      state.offscreen = true;
    }
    return state;
  }

 private:
  // Callers test isValid first: the view and its model are used here unchecked.
  QModelIndex Index() const { return view_->model()->index(row_, 0, view_->rootIndex()); }

  QPointer<UniformRowView> view_;
  const int row_;
};

// Qt asks the factories with the object's class name, then with its base
// classes' names: this one answers at UniformRowView's, before Qt's own
// answer for any item view.
QAccessibleInterface* UniformRowViewInterface(const QString& className, QObject* object) {
  if (className != QLatin1String(UniformRowView::staticMetaObject.className())) return nullptr;
  auto* view = qobject_cast<UniformRowView*>(object);
  return view != nullptr ? new UniformRowViewAccessible(view) : nullptr;
}

}  // namespace

void InstallUniformRowViewAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&UniformRowViewInterface);
    return true;
  }();
  (void)installed;
}

void NotifyRowAccessibility(UniformRowView& view, int row, QAccessible::Event event) {
  if (!QAccessible::isActive()) return;
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
  // child finds or makes the row's interface and turns away a row out of range. It has also
  // registered it, which the event needs, since it refers to the row by its id.
  QAccessibleInterface* item = list != nullptr ? list->child(row) : nullptr;
  if (item == nullptr) return;
  QAccessibleEvent notice(item, event);
  QAccessible::updateAccessibility(&notice);
}

UniformRowViewAccessible::UniformRowViewAccessible(UniformRowView* view)
    : QAccessibleWidget(view, QAccessible::List) {
  // The interface can go before the view does, so having the view as context does not cover the
  // captured this; the connection is kept for the destructor to cut.
  viewConnection_ = QObject::connect(view, &UniformRowView::modelSet, view, [this] { FollowModel(); });
}

UniformRowViewAccessible::~UniformRowViewAccessible() {
  // Connections go first, so that no signal can call into an object being taken apart.
  QObject::disconnect(viewConnection_);
  for (const QMetaObject::Connection& connection : std::as_const(modelConnections_)) {
    QObject::disconnect(connection);
  }
  DropRows();
}

UniformRowView* UniformRowViewAccessible::view() const {
  return static_cast<UniformRowView*>(widget());
}

void UniformRowViewAccessible::DropRows() const {
  // Taken out first: deleting an interface may reach back here.
  const QHash<int, QAccessible::Id> rows = std::exchange(rows_, {});
  for (const QAccessible::Id id : rows) QAccessible::deleteAccessibleInterface(id);
}

void UniformRowViewAccessible::FollowModel() const {
  UniformRowView* list = view();
  QAbstractItemModel* model = list != nullptr ? list->model() : nullptr;
  if (following_ && model == model_) return;
  // The old model is let go before the new one is followed; otherwise its later changes would drop
  // rows made for the new model.
  for (const QMetaObject::Connection& connection : std::as_const(modelConnections_)) {
    QObject::disconnect(connection);
  }
  modelConnections_.clear();
  DropRows();
  model_ = model;
  following_ = true;
  if (model == nullptr) return;
  // The view is the connections' context: they end with it too.
  const auto drop = [this] { DropRows(); };
  // After each of these a kept row number may name another row: insert one at 0, and number 5
  // stands for what was row 4. Changed data needs no entry here, because a row reads its text when
  // asked.
  modelConnections_ = {
      QObject::connect(model, &QAbstractItemModel::modelReset, list, drop),
      QObject::connect(model, &QAbstractItemModel::layoutChanged, list, drop),
      QObject::connect(model, &QAbstractItemModel::rowsInserted, list, drop),
      QObject::connect(model, &QAbstractItemModel::rowsRemoved, list, drop),
      QObject::connect(model, &QAbstractItemModel::rowsMoved, list, drop),
  };
}

int UniformRowViewAccessible::childCount() const {
  FollowModel();
  const UniformRowView* list = view();
  if (list == nullptr || list->model() == nullptr) return 0;
  return std::max(0, list->model()->rowCount(list->rootIndex()));
}

QAccessibleInterface* UniformRowViewAccessible::child(int row) const {
  FollowModel();
  if (row < 0 || row >= childCount()) return nullptr;
  const auto kept = rows_.constFind(row);
  if (kept != rows_.constEnd()) {
    // Qt may have no interface for the id any more; a new one is then made, and its id replaces
    // the old under the same row.
    if (QAccessibleInterface* made = QAccessible::accessibleInterface(kept.value())) return made;
  }
  auto* made = new RowAccessible(view(), row);
  rows_.insert(row, QAccessible::registerAccessibleInterface(made));
  return made;
}

int UniformRowViewAccessible::indexOfChild(const QAccessibleInterface* child) const {
  FollowModel();
  const auto* row = dynamic_cast<const RowAccessible*>(child);
  // A row of another view, or one now beyond the model's end, is no child; for the rest the number
  // is the position, with no search.
  if (row == nullptr || row->view() != view() || !row->isValid()) return -1;
  return row->row();
}

QAccessibleInterface* UniformRowViewAccessible::childAt(int x, int y) const {
  const UniformRowView* list = view();
  if (list == nullptr) return nullptr;
  const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(QPoint(x, y)));
  return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* UniformRowViewAccessible::focusChild() const {
  const UniformRowView* list = view();
  if (list == nullptr || !(list->hasFocus() || list->viewport()->hasFocus())) return nullptr;
  const QModelIndex current = list->currentIndex();
  return current.isValid() ? child(current.row()) : nullptr;
}

QAccessibleInterface* UniformRowViewAccessible::parent() const {
  // A combo box's list is shown in a window of the combo box's own; a screen
  // reader meets the list as the combo box's child, and so its parent is the
  // combo box, not that window.
  const UniformRowView* list = view();
  if (list != nullptr && list->parentWidget() != nullptr) {
    // The list's parent is the popup window and that window's parent the combo box. Comparing
    // view() leaves out a list that sits two levels below a combo box without being its drop-down.
    auto* combo = qobject_cast<QComboBox*>(list->parentWidget()->parentWidget());
    if (combo != nullptr && combo->view() == list) return QAccessible::queryAccessibleInterface(combo);
  }
  return QAccessibleWidget::parent();
}

}  // namespace dartlaunch
