/*
 * Looks a key code up in a fixed US keymap instead of the layout in use, so a key gives the same
 * letter whichever layout is active. The keymap is built on the first lookup with a non-zero code
 * and shared by later ones.
 */
#include "gui/latin_key.h"

#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace dartlaunch::gui {
namespace {

struct KeymapDeleter {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

// The US layout, built once from the system's XKB data when first needed.
xkb_keymap* UsKeymap() {
  // A failed build is kept as null too, so it is not tried again.
  static const std::unique_ptr<xkb_keymap, KeymapDeleter> keymap = [] {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) return std::unique_ptr<xkb_keymap, KeymapDeleter>();
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* built = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The keymap holds its own reference to the context, so this one can go.
    xkb_context_unref(context);
    return std::unique_ptr<xkb_keymap, KeymapDeleter>(built);
  }();
  return keymap.get();
}

}  // namespace

char LatinLetterOfKey(std::uint32_t xkbKeyCode) {
  if (xkbKeyCode == 0) return 0;
  xkb_keymap* keymap = UsKeymap();
  if (keymap == nullptr) return 0;
  const xkb_keysym_t* symbols = nullptr;
  // Layout 0, level 0 is the unshifted symbol: XKB_KEY_d becomes 'A' + 3, 'D'.
  const int count = xkb_keymap_key_get_syms_by_level(keymap, xkbKeyCode, 0, 0, &symbols);
  if (count < 1) return 0;
  const xkb_keysym_t symbol = symbols[0];
  if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) return static_cast<char>('A' + (symbol - XKB_KEY_a));
  if (symbol >= XKB_KEY_A && symbol <= XKB_KEY_Z) return static_cast<char>('A' + (symbol - XKB_KEY_A));
  return 0;
}

}  // namespace dartlaunch::gui
