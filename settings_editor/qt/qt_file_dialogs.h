// The file-open dialogs of the settings editor, as Qt file dialogs.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "settings_editor/file_dialogs.h"

class QWidget;

namespace dartlaunch {

// The filter each dialog offers, in "name|pattern|..." form.
QString OpenDialogFilter(OpenDialogId dialog);

// Runs a (non-native) QFileDialog that accepts any file name, existing or
// not, with the dialog's filters, opening on the given file.
class QtFileDialogRunner : public FileDialogRunner {
 public:
  // `parent` is the window the dialogs are modal over; may be set later.
  explicit QtFileDialogRunner(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  std::optional<std::string> Run(OpenDialogId dialog, const std::string& fileName) override;

 private:
  QWidget* parent_;
};

}  // namespace dartlaunch
