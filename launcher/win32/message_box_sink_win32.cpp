#include "launcher/win32/message_box_sink_win32.h"

#include "gui/win32/text_edge_win32.h"
#include "launcher/caption.h"
#include "launcher/message_log.h"

namespace dartlaunch {

void Win32MessageBoxSink::Show(const std::string& text) {
  if (LogMessageInstead(text)) return;
  // An owner that is gone leaves the box without one.
  const HWND owner = IsWindow(owner_) ? owner_ : nullptr;
  MessageBoxW(owner, win32::WideFromActive(text).c_str(), win32::WideFromUtf8(kLauncherCaption).c_str(),
              MB_OK);
}

}  // namespace dartlaunch
