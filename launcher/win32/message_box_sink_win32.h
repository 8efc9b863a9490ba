// The launcher's messages in a modal message box with one OK button, captioned
// "DartLaunch", or in the file of the message log hook when it is set
// (launcher/message_log.h).
#pragma once

#include <windows.h>

#include <string>

#include "launcher/launcher_services.h"

namespace dartlaunch {

class Win32MessageBoxSink : public MessageSink {
 public:
  // The boxes are modal to `owner`; to none by default.
  void SetOwner(HWND owner) { owner_ = owner; }
  // `text` in the active code page.
  void Show(const std::string& text) override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace dartlaunch
