// What a screen reader meets in a UniformRowView: a list (role List, named
// and described by the view's accessibleName and accessibleDescription)
// whose children are its rows, one list item per row of the model, in order.
// Qt gives the list interface to its own item views only; without this a
// UniformRowView shows as a bare scroll area with no entries.
//
// The list holds as many children as the model has rows, which may be tens
// of millions: a row's interface is made only when something asks for that
// row (child(i), childAt, focusChild, an event about it), and nothing here
// walks the rows. Rows asked for are kept, by row, with their accessible ids,
// so a row asked for twice is the same interface; they are dropped
// (QAccessible::deleteAccessibleInterface) when their rows move: the model
// resets, changes its layout, inserts, removes or moves rows, or the view
// gets another model; and when the view's interface goes, which Qt does when
// the view is destroyed.
//
// A row's interface (role ListItem) reads everything from the view when
// asked: its name is the model's display text of the row; its rectangle the
// row's place on screen in global coordinates; its state selectable,
// focusable, selected while selected, focused while it is the current row of
// a focused view, invisible and offscreen while not on screen, disabled when
// the model says so. It is valid only while the view exists and its row is
// within the model; asked after that, it answers nothing.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>

class QAbstractItemModel;

namespace dartlaunch {

class UniformRowView;

// Installs, the first time it is called, the accessibility factory that
// gives every UniformRowView (and subclass) the interface below. Later calls
// do nothing. UniformRowView's constructor calls it.
void InstallUniformRowViewAccessibility();

// Tells an assistive technology about `event` (QAccessible::Focus,
// Selection, SelectionAdd, SelectionRemove, ...) on `row` of `view`. Does
// nothing while no assistive technology is listening, or when `row` is not
// a row of the view's model; makes the interface of that one row only.
void NotifyRowAccessibility(UniformRowView& view, int row, QAccessible::Event event);

// The view's interface; made by the factory above, owned by Qt's cache of
// interfaces.
class UniformRowViewAccessible : public QAccessibleWidget {
 public:
  explicit UniformRowViewAccessible(UniformRowView* view);
  ~UniformRowViewAccessible() override;

  // Rows of the model (0 without a model).
  int childCount() const override;
  // The interface of `row`; nullptr when `row` is not a row of the model.
  QAccessibleInterface* child(int row) const override;
  // The row of one of this view's row interfaces; -1 for any other.
  int indexOfChild(const QAccessibleInterface* child) const override;
  // The row at global (x, y); nullptr where no row is.
  QAccessibleInterface* childAt(int x, int y) const override;
  // The current row while the view has the focus; nullptr otherwise.
  QAccessibleInterface* focusChild() const override;
  // The combo box when the view is a combo box's list (shown in a window of
  // the combo box's own), else the view's parent widget.
  QAccessibleInterface* parent() const override;

 private:
  UniformRowView* view() const;
  // Drops the kept rows when the view has another model than the one they
  // were made for, and follows the new model's changes from then on.
  void FollowModel() const;
  // Deletes every kept row interface.
  void DropRows() const;

  mutable QPointer<QAbstractItemModel> model_;
  mutable bool following_ = false;  // model_ is the model the rows are of
  mutable QList<QMetaObject::Connection> modelConnections_;
  QMetaObject::Connection viewConnection_;
  mutable QHash<int, QAccessible::Id> rows_;
};

}  // namespace dartlaunch
