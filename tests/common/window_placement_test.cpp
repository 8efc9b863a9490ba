/*
 * Checks that a saved window position is kept while part of the window is still on a screen and is
 * otherwise moved onto the nearest one. The screens are plain rectangles of left, top, width and
 * height, so no display is needed.
 */
#include "common/window_placement.h"

#include <gtest/gtest.h>

namespace dartlaunch {
namespace {

struct PlacementCase {
  const char* what;
  ScreenRect window;
  int expectedLeft;
  int expectedTop;
};

// Two screens side by side: 0..1919 x 0..1079 and 1920..3199 x 0..1023.
const std::vector<ScreenRect> kTwoScreens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

// A lost window is moved just far enough to fit: with the right edge at 3200, a width of 200 gives
// left 3000, and a bottom of 1024 less height 47 gives top 977.
TEST(PlaceOnScreens, KeepsVisiblePositionsAndMovesLostOnesOntoTheNearestScreen) {
  const PlacementCase cases[] = {
      {"inside the first screen", {100, 200, 200, 47}, 100, 200},
      {"on the second screen", {2500, 900, 200, 47}, 2500, 900},
      {"partly off the left edge stays", {-150, 10, 200, 47}, -150, 10},
      {"one pixel on screen stays", {3199, 1023, 200, 47}, 3199, 1023},
      {"monitor removed on the right", {4000, 300, 200, 47}, 3000, 300},
      {"below the shorter second screen", {2000, 1500, 200, 47}, 2000, 977},
      {"far above the first screen", {500, -900, 200, 47}, 500, 0},
      {"left of everything", {-5000, 500, 200, 47}, 0, 500},
  };
  for (const PlacementCase& c : cases) {
    const ScreenPoint placed = PlaceOnScreens(c.window, kTwoScreens);
    EXPECT_EQ(placed.left, c.expectedLeft) << c.what;
    EXPECT_EQ(placed.top, c.expectedTop) << c.what;
  }
}

TEST(PlaceOnScreens, WithoutScreensThePositionIsKept) {
  const ScreenPoint placed = PlaceOnScreens({-7000, 9000, 200, 47}, {});
  EXPECT_EQ(placed.left, -7000);
  EXPECT_EQ(placed.top, 9000);
}

}  // namespace
}  // namespace dartlaunch
