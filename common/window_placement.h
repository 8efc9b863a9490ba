// Where a window opens when its stored position may lie off every screen.
#pragma once

#include <vector>

namespace dartlaunch {

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct ScreenPoint {
  int left = 0;
  int top = 0;
};

// The top-left corner for `window` (its outer frame): unchanged when it
// overlaps any of `screens` by at least one pixel (or when there are no
// screens); otherwise moved by the shortest distance onto the nearest screen,
// so that as much of the window as fits is visible there.
ScreenPoint PlaceOnScreens(const ScreenRect& window, const std::vector<ScreenRect>& screens);

}  // namespace dartlaunch
