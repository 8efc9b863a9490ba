// The screens as Windows reports them, for placing a window on them.
#pragma once

#include <vector>

#include "common/window_placement.h"

namespace dartlaunch::win32 {

// The work area (the screen less its task bars) of every monitor, in the
// virtual screen's pixels; empty when the system reports none.
std::vector<ScreenRect> MonitorWorkAreas();

}  // namespace dartlaunch::win32
