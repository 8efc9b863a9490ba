// The Latin letter a key stands for, whatever the keyboard layout in use.
#pragma once

#include <cstdint>

namespace dartlaunch::gui {

// For a key identified by its XKB key code (what Qt reports as the native
// scan code under X11 and Wayland), the upper-case Latin letter 'A'..'Z' that
// the key carries in the US layout, as desktop programs read Ctrl+letter
// shortcuts under a layout without Latin letters (Russian, Greek, ...).
// 0 when the key carries no letter there, or the code is 0 (a platform that
// reports no key codes), or no US keymap can be built on this system.
char LatinLetterOfKey(std::uint32_t xkbKeyCode);

}  // namespace dartlaunch::gui
