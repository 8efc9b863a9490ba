/*
 * Checks the two text-only parts of the folder lookup, choosing the configuration folder and
 * reading user-dirs.dirs content. Values are passed as arguments, so no environment variable or
 * file is touched.
 */
#include "platform/xdg.h"

#include <gtest/gtest.h>

namespace dartlaunch::platform {
namespace {

TEST(ConfigHomeFrom, AnAbsoluteXdgConfigHomeWinsOtherwiseHomeDotConfig) {
  using Optional = std::optional<std::string>;
  const struct {
    Optional xdg;
    Optional home;
    Optional expected;
  } cases[] = {
      {"/xdg/conf", "/home/u", "/xdg/conf"},
      {"/xdg/conf/", "/home/u", "/xdg/conf"},
      {std::nullopt, "/home/u", "/home/u/.config"},
      {"", "/home/u/", "/home/u/.config"},           // empty counts as unset
      {"relative/conf", "/home/u", "/home/u/.config"},  // relative is ignored
      {std::nullopt, "/", "/.config"},
      {std::nullopt, std::nullopt, std::nullopt},
      {"relative", "also-relative", std::nullopt},
  };
  // Results carry no trailing slash, and a root home gives "/.config", not "//.config". When
  // neither value is absolute there is no folder at all.
  for (const auto& c : cases) {
    EXPECT_EQ(ConfigHomeFrom(c.xdg, c.home), c.expected)
        << c.xdg.value_or("(unset)") << " / " << c.home.value_or("(unset)");
  }
}

TEST(ParseUserDirs, ReadsQuotedHomeRelativeAndAbsoluteFoldersAndSkipsTheRest) {
  const char text[] =
      "# This file is written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
      "XDG_DOWNLOAD_DIR=\"/data/downloads/\"\r\n"
      "  XDG_MUSIC_DIR = \"$HOME\"\n"
      "XDG_VIDEOS_DIR=$HOME/Videos\n"            // not quoted
      "XDG_PICTURES_DIR=\"relative/pictures\"\n"  // neither $HOME nor absolute
      "XDG_TEMPLATES_DIR=\"$HOMEWORK/x\"\n"       // another variable
      "no equals sign\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"";    // no line end at the end
  // Four of the seven assignments survive, in the order of the text. The second loses its carriage
  // return and final slash, the third its blanks around the name and the equals sign; a bad line
  // is skipped without ending the parse.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"XDG_DESKTOP_DIR", "/home/u/Schreibtisch"},
      {"XDG_DOWNLOAD_DIR", "/data/downloads"},
      {"XDG_MUSIC_DIR", "/home/u"},
      {"XDG_DOCUMENTS_DIR", "/home/u/Dokumente"},
  };
  EXPECT_EQ(ParseUserDirs(text, "/home/u"), expected);
  EXPECT_TRUE(ParseUserDirs("", "/home/u").empty());
}

}  // namespace
}  // namespace dartlaunch::platform
