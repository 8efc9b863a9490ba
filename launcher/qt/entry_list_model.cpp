/*
 * Serves an entry list's names to Qt views row by row, reading the borrowed list at each call.
 */
#include "launcher/qt/entry_list_model.h"

#include <climits>

#include "gui/text_edge.h"

namespace dartlaunch {

EntryListModel::EntryListModel(QObject* parent) : QAbstractListModel(parent) {}

void EntryListModel::SetEntries(const EntryList* entries) {
  // Swapping between the two calls makes attached views discard indexes and row counts taken from
  // the old list.
  beginResetModel();
  entries_ = entries;
  endResetModel();
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is itself a row, and rows have no children.
  if (parent.isValid() || entries_ == nullptr) return 0;
  // A model counts rows in int; lines beyond that are not shown.
  const std::size_t count = entries_->Count();
  return count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
  if (entries_ == nullptr || !index.isValid() || index.row() < 0 ||
      static_cast<std::size_t>(index.row()) >= entries_->Count()) {
    return QVariant();
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
  return gui::ToQString(entries_->Name(static_cast<std::size_t>(index.row())));
}

}  // namespace dartlaunch
