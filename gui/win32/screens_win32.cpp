/*
 * Enumerates the monitors synchronously, with a callback that appends each work area to the local
 * vector passed as its data.
 */
#include "gui/win32/screens_win32.h"

#include <windows.h>

namespace dartlaunch::win32 {

std::vector<ScreenRect> MonitorWorkAreas() {
  std::vector<ScreenRect> areas;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(monitor, &info)) {
          const RECT& work = info.rcWork;
          // RECT holds edges, ScreenRect a size: edges 1920 and 3840 give width 1920.
          reinterpret_cast<std::vector<ScreenRect>*>(data)->push_back(
              {work.left, work.top, work.right - work.left, work.bottom - work.top});
        }
        // Goes on even after a monitor that could not be queried.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&areas));
  return areas;
}

}  // namespace dartlaunch::win32
