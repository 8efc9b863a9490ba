/*
 * Shows a file-open dialog with the filters of the requested kind and returns the chosen path as
 * bytes, or nothing on cancel.
 */
#include "settings_editor/qt/qt_file_dialogs.h"

#include <QFileDialog>

#include "gui/text_edge.h"
#include "settings_editor/qt/file_filter.h"

namespace dartlaunch {

QString OpenDialogFilter(OpenDialogId dialog) {
  return QString::fromUtf8(OpenDialogFilterText(dialog));
}

std::optional<std::string> QtFileDialogRunner::Run(OpenDialogId dialog,
                                                   const std::string& fileName) {
  // A new box for each call, so nothing is remembered here; the last file has to come in through
  // `fileName`.
  QFileDialog box(parent_);
  box.setOption(QFileDialog::DontUseNativeDialog);
  box.setAcceptMode(QFileDialog::AcceptOpen);
  // A name that does not exist yet may be given (a new settings file).
  box.setFileMode(QFileDialog::AnyFile);
  box.setNameFilters(QtNameFilters(OpenDialogFilter(dialog)));
  if (!fileName.empty()) box.selectFile(gui::ToQString(fileName));
  if (box.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = box.selectedFiles();
  // Guards first() below, which needs a non-empty list.
  if (chosen.isEmpty()) return std::nullopt;
  return gui::FromQString(chosen.first());
}

}  // namespace dartlaunch
