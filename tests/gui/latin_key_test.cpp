// Keys read as the US layout reads them, by their XKB key codes (evdev + 8).
#include "gui/latin_key.h"

#include <gtest/gtest.h>

namespace dartlaunch::gui {
namespace {

TEST(LatinLetterOfKey, LettersOfTheUsLayoutAndNothingElse) {
  struct Case {
    const char* key;
    unsigned code;
    char letter;
  };
  const Case cases[] = {
      {"D (Cyrillic ve in Russian)", 40, 'D'}, {"I (Cyrillic sha)", 31, 'I'},
      {"A", 38, 'A'},                           {"Q", 24, 'Q'},
      {"Z", 52, 'Z'},                           {"digit 1", 10, 0},
      {"Return", 36, 0},                        {"no key code (offscreen)", 0, 0},
      {"beyond the keymap", 100000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LatinLetterOfKey(c.code), c.letter) << c.key;
}

}  // namespace
}  // namespace dartlaunch::gui
