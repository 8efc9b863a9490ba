/*
 * Places rows from two numbers: the scroll bar's value, which is the index of the top row, and one
 * cached row height. Painting, hit testing, selection and scrolling convert between rows and
 * pixels with them, in 64-bit arithmetic where a row number times the height could overflow. The
 * height is measured from row 0 when first needed, and setting rowHeight_ to 0 forgets it when the
 * model, layout, font or style changes. updateGeometries then measures again and sets the scroll
 * bar's range, from which SetTopRow takes its upper limit.
 */
#include "launcher/qt/uniform_row_view.h"

#include <QAccessible>

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <climits>
#include <cstdint>

#include "launcher/qt/uniform_row_view_accessible.h"

namespace dartlaunch {
namespace {

// Rows far off screen are placed here at most, so that nothing a caller adds
// to a row's rectangle overflows.
constexpr std::int64_t kFarAway = INT_MAX / 4;

int Clamp(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, -kFarAway, kFarAway));
}

}  // namespace

UniformRowView::UniformRowView(QWidget* fontSource, QWidget* parent)
    : QAbstractItemView(parent), fontSource_(fontSource) {
  // Qt keeps the interface it first makes for an object, so the factory must be in place before
  // anything asks about this view.
  InstallUniformRowViewAccessibility();
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setEditTriggers(NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll bar counts rows.
  setVerticalScrollMode(ScrollPerItem);
}

int UniformRowView::Rows() const {
  return model() != nullptr ? std::max(0, model()->rowCount(rootIndex())) : 0;
}

int UniformRowView::RowHeight() const {
  // A size hint of 0 or less becomes 1, so callers can divide by the height, and the cached value
  // is not mistaken for one still unknown.
  if (rowHeight_ <= 0 && Rows() > 0) rowHeight_ = std::max(1, sizeHintForRow(0));
  return Rows() > 0 ? rowHeight_ : 0;
}

int UniformRowView::RowsOnScreen() const {
  const int height = RowHeight();
  // Counts whole rows: 105 pixels at 20 per row give 5. A viewport lower than one row still counts
  // as 1, so that paging moves and the last row can be scrolled to.
  return height > 0 ? std::max(1, viewport()->height() / height) : 1;
}

int UniformRowView::TopRow() const { return verticalScrollBar()->value(); }

int UniformRowView::RowAt(int y) const {
  const int height = RowHeight();
  // Negative y is turned away before the division, which rounds towards zero: -5 / 20 is 0 and
  // would name the top row.
  if (height <= 0 || y < 0) return -1;
  const std::int64_t row = std::int64_t{TopRow()} + y / height;
  return row < Rows() ? static_cast<int>(row) : -1;
}

int UniformRowView::RowTop(int row) const {
  // Negative for rows above the top: with top row 10 and height 20, row 8 is at -40 and row 12 at
  // 40.
  return Clamp((std::int64_t{row} - TopRow()) * RowHeight());
}

void UniformRowView::SetTopRow(int row) {
  verticalScrollBar()->setValue(std::clamp(row, 0, verticalScrollBar()->maximum()));
}

QRect UniformRowView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return QRect();
  const int height = RowHeight();
  if (height <= 0) return QRect();
  return QRect(0, RowTop(index.row()), viewport()->width(), height);
}

void UniformRowView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return;
  const int row = index.row();
  const int shown = RowsOnScreen();
  const int top = TopRow();
  switch (hint) {
    case PositionAtTop:
      SetTopRow(row);
      break;
    case PositionAtBottom:
      SetTopRow(row - shown + 1);
      break;
    case PositionAtCenter:
      SetTopRow(row - shown / 2);
      break;
    case EnsureVisible:
      // Scrolls no further than needed: with top row 10 and 5 shown, row 12 changes nothing, row 8
      // becomes the top and row 15 makes row 11 the top.
      if (row < top) {
        SetTopRow(row);
      } else if (std::int64_t{row} >= std::int64_t{top} + shown) {
        SetTopRow(row - shown + 1);
      }
      break;
  }
}

QModelIndex UniformRowView::indexAt(const QPoint& point) const {
  if (point.x() < 0 || point.x() >= viewport()->width()) return QModelIndex();
  const int row = RowAt(point.y());
  return row >= 0 ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void UniformRowView::reset() {
  rowHeight_ = 0;
  QAbstractItemView::reset();
}

void UniformRowView::setModel(QAbstractItemModel* newModel) {
  rowHeight_ = 0;
  QAbstractItemView::setModel(newModel);
  emit modelSet();
}

void UniformRowView::doItemsLayout() {
  rowHeight_ = 0;
  QAbstractItemView::doItemsLayout();
}

QModelIndex UniformRowView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int rows = Rows();
  if (rows == 0) return QModelIndex();
  const QModelIndex current = currentIndex();
  const int row = current.isValid() ? current.row() : -1;
  // A page is one row short of what is shown, 9 of 10, so neighbouring pages share a row.
  const int page = std::max(1, RowsOnScreen() - 1);
  std::int64_t next = row;
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
      next = row < 0 ? 0 : std::int64_t{row} - 1;
      break;
    case MoveDown:
    case MoveNext:
      next = std::int64_t{row} + 1;
      break;
    case MovePageUp:
      next = row < 0 ? 0 : std::int64_t{row} - page;
      break;
    case MovePageDown:
      next = row < 0 ? 0 : std::int64_t{row} + page;
      break;
    case MoveHome:
      next = 0;
      break;
    case MoveEnd:
      next = rows - 1;
      break;
    case MoveLeft:
    case MoveRight:
      if (row < 0) return QModelIndex();
      break;
  }
  // Moves past an end stop there instead of wrapping: from row 95 of 100, a page of 9 gives 104,
  // which becomes 99.
  next = std::clamp<std::int64_t>(next, 0, rows - 1);
  return model()->index(static_cast<int>(next), 0, rootIndex());
}

int UniformRowView::horizontalOffset() const { return 0; }

int UniformRowView::verticalOffset() const {
  return Clamp(std::int64_t{TopRow()} * RowHeight());
}

bool UniformRowView::isIndexHidden(const QModelIndex&) const { return false; }

void UniformRowView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  const int rows = Rows();
  const int height = RowHeight();
  if (rows == 0 || height <= 0 || selectionModel() == nullptr) return;
  const QRect area = rect.normalized();
  // Rows from the top and bottom edges; those beyond the list are its ends.
  const auto rowOf = [&](int y) {
    // Rounds down for negative y too, unlike plain division: at height 20, y from -20 to -1 is the
    // row just above the top, and -21 the one above that. RowAt answers -1 for these, which would
    // lose how far beyond the edge a drag has gone.
    const std::int64_t row = std::int64_t{TopRow()} + (y < 0 ? -((-std::int64_t{y} + height - 1) / height) : y / height);
    return static_cast<int>(std::clamp<std::int64_t>(row, 0, rows - 1));
  };
  const QModelIndex first = model()->index(rowOf(area.top()), 0, rootIndex());
  const QModelIndex last = model()->index(rowOf(area.bottom()), 0, rootIndex());
  selectionModel()->select(QItemSelection(first, last), command);
}

QRegion UniformRowView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const int height = RowHeight();
  if (height <= 0) return region;
  const std::int64_t firstShown = TopRow();
  // The extra row allows for one cut off at the bottom edge. Cutting ranges to these limits first
  // means a range of millions of rows costs one rectangle, whose height fits an int.
  const std::int64_t lastShown = firstShown + viewport()->height() / height + 1;
  for (const QItemSelectionRange& range : selection) {
    if (range.parent() != rootIndex() || range.model() != model()) continue;
    const std::int64_t top = std::max<std::int64_t>(range.top(), firstShown);
    const std::int64_t bottom = std::min<std::int64_t>(range.bottom(), lastShown);
    if (top > bottom) continue;
    const int y = RowTop(static_cast<int>(top));
    region += QRect(0, y, viewport()->width(), static_cast<int>((bottom - top + 1) * height));
  }
  return region;
}

void UniformRowView::initViewItemOption(QStyleOptionViewItem* option) const {
  QAbstractItemView::initViewItemOption(option);
  option->showDecorationSelected = true;
  if (fontSource_) option->font = fontSource_->font();
}

void UniformRowView::updateGeometries() {
  rowHeight_ = 0;
  const int rows = Rows();
  const int shown = RowsOnScreen();
  QScrollBar* bar = verticalScrollBar();
  // The largest top row is the one that fills the last page: 100 rows with 10 shown give 90, and 0
  // when all rows fit.
  bar->setRange(0, std::max(0, rows - shown));
  bar->setPageStep(shown);
  bar->setSingleStep(1);
  QAbstractItemView::updateGeometries();
}

// The distances come from a bar that counts rows, so they are not pixels by which the picture
// could be shifted; a repaint draws only the rows on screen.
void UniformRowView::scrollContentsBy(int, int) { viewport()->update(); }

void UniformRowView::verticalScrollbarValueChanged(int value) {
  // The base looks for the row now under the pointer, asking the window
  // system where the pointer is (on X11 a round trip, at every scroll: the
  // list scrolls to the completed name at each keystroke). A pointer
  // outside the rows is over none of them.
  if (viewport()->underMouse()) {
    QAbstractItemView::verticalScrollbarValueChanged(value);
  } else if (model() != nullptr && value == verticalScrollBar()->maximum() && model()->canFetchMore(rootIndex())) {
    // Takes over the base's fetching for a model that loads in pieces: reaching the bottom asks
    // for more rows.
    model()->fetchMore(rootIndex());
  }
}

void UniformRowView::paintEvent(QPaintEvent* event) {
  const int rows = Rows();
  const int height = RowHeight();
  if (rows == 0 || height <= 0) return;
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State base = option.state;
  const QModelIndex current = currentIndex();
  const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  const QRect area = event->rect();
  const int first = RowAt(std::max(0, area.top()));
  if (first < 0) return;
  // Only rows that the area touches are drawn: with top row 10 and height 20, y from 30 to 69
  // means rows 11 to 13.
  const std::int64_t last =
      std::min<std::int64_t>(rows - 1, std::int64_t{TopRow()} + std::max(0, area.bottom()) / height);
  for (std::int64_t row = first; row <= last; ++row) {
    const QModelIndex index = model()->index(static_cast<int>(row), 0, rootIndex());
    option.rect = visualRect(index);
    // Starts over for each row, or one row's selected, focused or disabled state would carry over
    // to the next.
    option.state = base;
    if (selectionModel() != nullptr && selectionModel()->isSelected(index)) {
      option.state |= QStyle::State_Selected;
    }
    if (focus && index == current) option.state |= QStyle::State_HasFocus;
    if (!(index.flags() & Qt::ItemIsEnabled)) option.state &= ~QStyle::State_Enabled;
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

void UniformRowView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    rowHeight_ = 0;
    scheduleDelayedItemsLayout();
  }
  QAbstractItemView::changeEvent(event);
}

void UniformRowView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  scheduleDelayedItemsLayout();
}

void UniformRowView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
  // The rows are still in the model at this point. The layout is delayed so that it counts the
  // rows after they have gone.
  scheduleDelayedItemsLayout();
}

void UniformRowView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  QAbstractItemView::selectionChanged(selected, deselected);
  if (!QAccessible::isActive()) return;
  // One row at a time is selected; the first row of each change is the one
  // (a range is never walked: it may span millions of rows).
  if (!deselected.isEmpty()) NotifyRowAccessibility(*this, deselected.first().top(), QAccessible::SelectionRemove);
  if (!selected.isEmpty()) NotifyRowAccessibility(*this, selected.first().top(), QAccessible::Selection);
}

void UniformRowView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QAbstractItemView::currentChanged(current, previous);
  if (QAccessible::isActive() && current.isValid() && (hasFocus() || viewport()->hasFocus())) {
    NotifyRowAccessibility(*this, current.row(), QAccessible::Focus);
  }
}

}  // namespace dartlaunch
