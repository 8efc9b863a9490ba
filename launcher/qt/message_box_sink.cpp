#include "launcher/qt/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "gui/text_edge.h"
#include "launcher/caption.h"
#include "launcher/message_log.h"

namespace dartlaunch {

void MessageBoxSink::Show(const std::string& text) {
  if (LogMessageInstead(text)) return;
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  QMessageBox box(QMessageBox::NoIcon, gui::ToQString(kLauncherCaption), gui::ToQString(text),
                  QMessageBox::Ok, parent_);
  box.exec();
}

}  // namespace dartlaunch
