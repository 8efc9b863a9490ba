#include "launcher/qt/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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
  // Runs in the box's own event loop, once it is shown.
  if (onShown_) QTimer::singleShot(0, &box, onShown_);
  box.exec();
}

}  // namespace dartlaunch
