#include "launcher/qt/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "gui/text_edge.h"
#include "launcher/caption.h"

namespace dartlaunch {
namespace {

// Appends `text` and a line feed to the hook's file; false without the hook.
bool LogInstead(const std::string& text) {
  const char* path = std::getenv(kMessageLogVariable);
  if (path == nullptr || *path == '\0') return false;
  if (std::FILE* file = std::fopen(path, "ab")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fclose(file);
  }
  return true;
}

}  // namespace

void MessageBoxSink::Show(const std::string& text) {
  if (LogInstead(text)) return;
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  QMessageBox box(QMessageBox::NoIcon, gui::ToQString(kLauncherCaption), gui::ToQString(text),
                  QMessageBox::Ok, parent_);
  box.exec();
}

}  // namespace dartlaunch
