// The launcher's messages in a modal message box with one OK button.
//
// Test and automation hook: when the environment variable
// DARTLAUNCH_MESSAGE_LOG names a file, every message is appended to that file
// (its bytes as shown, then a line feed) and the box is taken as answered with
// OK at once instead of waiting for the user. A file that cannot be written
// loses the message; the program goes on.
#pragma once

#include <string>

#include "launcher/launcher_services.h"

class QWidget;

namespace dartlaunch {

class MessageBoxSink : public MessageSink {
 public:
  // The boxes are modal to `parent`; none (application-modal) by default.
  void SetParent(QWidget* parent) { parent_ = parent; }
  // Closes an open drop-down list first, so that the box takes the focus.
  void Show(const std::string& text) override;

 private:
  QWidget* parent_ = nullptr;
};

// The name of the hook's environment variable.
inline constexpr char kMessageLogVariable[] = "DARTLAUNCH_MESSAGE_LOG";

}  // namespace dartlaunch
