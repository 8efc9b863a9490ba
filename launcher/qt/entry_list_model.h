// The entry names as a list model for the drop-down list: a view over an
// EntryList, converted to QString only for the rows that are asked for, so a
// list of a million names is neither copied nor converted up front.
#pragma once

#include <QAbstractListModel>

#include "launcher/entry_list.h"

namespace dartlaunch {

class EntryListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  explicit EntryListModel(QObject* parent = nullptr);

  // Shows `entries` (which must stay alive until the next call), or no rows
  // for nullptr. Resets the model.
  void SetEntries(const EntryList* entries);
  const EntryList* Entries() const { return entries_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The name of the row, for the display and edit roles; nothing otherwise.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  const EntryList* entries_ = nullptr;
};

}  // namespace dartlaunch
