// The drop-down list's view: one column of rows that are all as high as the
// first, placed by arithmetic. Laying it out, scrolling, walking it with keys
// and drawing ask the model about the rows on screen and the first row only,
// so a list of tens of millions of names costs what a list of ten does. (A
// list view lays out every row, even when told its rows are all of one size:
// seconds of the window's thread for such a list.)
//
// Rows are scrolled a whole row at a time: the scroll bar counts rows, so it
// holds any number of rows a model can have. The rows are drawn in the font
// of `fontSource` (the drop-down list is a window of its own and does not
// inherit its combo box's font), with the whole row highlighted when
// selected. Single selection of rows; no editing, no drag and drop.
//
// A screen reader meets the view as a list of its rows
// (uniform_row_view_accessible.h), and is told of the row that becomes
// selected or unselected, and of the current row while the view has the
// focus.
#pragma once

#include <QAbstractItemView>
#include <QPointer>

namespace dartlaunch {

class UniformRowView : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit UniformRowView(QWidget* fontSource = nullptr, QWidget* parent = nullptr);

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;
  void reset() override;
  void setModel(QAbstractItemModel* model) override;
  void doItemsLayout() override;

  // The first row on screen.
  int TopRow() const;
  // The height of every row: the first row's size hint; 0 without rows.
  int RowHeight() const;

 signals:
  // setModel was called (with another model or the same).
  void modelSet();

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void initViewItemOption(QStyleOptionViewItem* option) const override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  void verticalScrollbarValueChanged(int value) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  int Rows() const;
  // Whole rows the viewport shows (at least 1).
  int RowsOnScreen() const;
  // The row at `y` in viewport coordinates, -1 when none is.
  int RowAt(int y) const;
  // Top of `row` in viewport coordinates, held within int's range.
  int RowTop(int row) const;
  void SetTopRow(int row);

  QPointer<QWidget> fontSource_;
  mutable int rowHeight_ = 0;  // 0: not known yet
};

}  // namespace dartlaunch
