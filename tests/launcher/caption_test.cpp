#include "launcher/caption.h"

#include <gtest/gtest.h>

#include <ostream>

namespace dartlaunch {
namespace {

struct StartupCaptionCase {
  std::int32_t titleInifile;
  std::int32_t titleInifileName;
  const char* nameString;
  const char* settingsName;  // first command-line argument, "" without one
  const char* expected;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const StartupCaptionCase& c, std::ostream* os) { *os << "expects [" << c.expected << "]"; }


class StartupCaptionTable : public ::testing::TestWithParam<StartupCaptionCase> {};

TEST_P(StartupCaptionTable, FollowsTheTitleKeys) {
  const StartupCaptionCase& c = GetParam();
  EXPECT_EQ(StartupCaption(c.titleInifile, c.titleInifileName, c.nameString, c.settingsName),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupCaptionTable,
    ::testing::Values(
        StartupCaptionCase{0, 0, "", "work.ini", "DartLaunch"},
        StartupCaptionCase{0, 1, "sample", "work.ini", "DartLaunch"},
        StartupCaptionCase{-1, 1, "sample", "work.ini", "DartLaunch"},
        // Started with work.ini, the file's name shows.
        StartupCaptionCase{1, 0, "", "work.ini", "DartLaunch - *work.ini"},
        StartupCaptionCase{1, 0, "sample", "work.ini", "DartLaunch - *work.ini"},
        // Started without an argument: nothing after the asterisk.
        StartupCaptionCase{1, 0, "", "", "DartLaunch - *"},
        // The display name wins when it is on and set...
        StartupCaptionCase{1, 1, "sample", "work.ini", "DartLaunch - *sample"},
        StartupCaptionCase{2, 2, "sample", "", "DartLaunch - *sample"},
        // ...and falls back to the argument when it is empty.
        StartupCaptionCase{1, 1, "", "work.ini", "DartLaunch - *work.ini"},
        StartupCaptionCase{1, -1, "sample", "", "DartLaunch - *"}));

TEST(CaptionForValue, ValueBecomesTheCaptionOnlyWhenOnAndNotEmpty) {
  EXPECT_EQ(CaptionForValue(1, "/var/mail"), std::optional<std::string>("/var/mail"));
  EXPECT_EQ(CaptionForValue(2, "x"), std::optional<std::string>("x"));
  EXPECT_EQ(CaptionForValue(1, ""), std::nullopt);
  EXPECT_EQ(CaptionForValue(0, "/var/mail"), std::nullopt);
  EXPECT_EQ(CaptionForValue(-1, "/var/mail"), std::nullopt);
}

}  // namespace
}  // namespace dartlaunch
