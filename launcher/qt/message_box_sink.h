// The launcher's messages in a modal message box with one OK button, or in
// the file of the message log hook when it is set (launcher/message_log.h).
#pragma once

#include <functional>
#include <string>

#include "launcher/launcher_services.h"

class QWidget;

namespace dartlaunch {

class MessageBoxSink : public MessageSink {
 public:
  // The boxes are modal to `parent`; none (application-modal) by default.
  void SetParent(QWidget* parent) { parent_ = parent; }
  // Called once a box is on screen and waits for OK (each box).
  void SetOnShown(std::function<void()> onShown) { onShown_ = std::move(onShown); }
  // Closes an open drop-down list first, so that the box takes the focus.
  void Show(const std::string& text) override;

 private:
  QWidget* parent_ = nullptr;
  std::function<void()> onShown_;
};

}  // namespace dartlaunch
