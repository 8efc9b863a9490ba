/*
 * Keeps a window where it is if it overlaps a screen; otherwise tries it clamped into each screen
 * and takes the position with the smallest move.
 */
#include "common/window_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace dartlaunch {
namespace {

bool Overlaps(const ScreenRect& a, const ScreenRect& b) {
  // Strict comparisons make touching edges no overlap: a window at left 1920 misses a screen
  // spanning 0 to 1920.
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

// Moves the span [start, start + length) the shortest way into [lo, lo + room),
// keeping its start visible when it is longer than the room.
int ClampSpan(int start, int length, int lo, int room) {
  const int hi = lo + room;
  // The start is bounded last, so it wins: in a room of 1920 from 0, length 400 at 1900 moves to
  // 1520, but length 2000 ends at 0, not -80.
  if (start + length > hi) start = hi - length;
  return std::max(start, lo);
}

}  // namespace

ScreenPoint PlaceOnScreens(const ScreenRect& window, const std::vector<ScreenRect>& screens) {
  ScreenPoint result{window.left, window.top};
  if (screens.empty()) return result;
  for (const ScreenRect& screen : screens) {
    if (Overlaps(window, screen)) return result;
  }
  std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
  for (const ScreenRect& screen : screens) {
    const ScreenPoint moved{ClampSpan(window.left, window.width, screen.left, screen.width),
                            ClampSpan(window.top, window.height, screen.top, screen.height)};
    const std::int64_t dx = std::int64_t{moved.left} - window.left;
    const std::int64_t dy = std::int64_t{moved.top} - window.top;
    const std::int64_t distance = dx * dx + dy * dy;
    // On equal distances the earlier screen in the list wins.
    if (distance < bestDistance) {
      bestDistance = distance;
      result = moved;
    }
  }
  return result;
}

}  // namespace dartlaunch
