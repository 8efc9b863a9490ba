// Code pages as only POSIX systems have them: iconv's pages with shift
// states, and the active page chosen by the locale.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dartlaunch {
namespace {

TEST(PosixCodePage, OutputLongerThanInputAndClosingShift) {
  // A page with shift sequences writes more bytes than it reads and must end
  // in its initial state: "a表" is 4 bytes in, 9 out.
  const CodePage jis("ISO-2022-JP");
  std::string utf8;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    utf8 += "a\xE8\xA1\xA8";
    expected += "a\x1B$BI=\x1B(B";
  }
  EXPECT_EQ(jis.FromUtf8(utf8), expected);
}

// Active() is determined once per process, so each case runs in a fresh
// process of this test program with its own environment.
TEST(PosixCodePage, ActiveChosenByVariableThenLocale) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* variable;  // DARTLAUNCH_CODEPAGE, or null for unset
    const char* locale;    // LC_ALL
    const char* expected;
  };
  const Case cases[] = {
      {"sjis", "C.UTF-8", "CP932"},
      {"iso-8859-1", "C.UTF-8", "ISO-8859-1"},
      {"NO-SUCH-CHARSET-42", "C.UTF-8", "UTF-8"},  // unknown: as if unset
      {"", "C.UTF-8", "UTF-8"},
      {nullptr, "C.UTF-8", "UTF-8"},
      {nullptr, "C", "UTF-8"},             // plain ASCII locale
      {nullptr, "xx_XX.SJIS", "CP932"},    // not installed: its name still counts
      {nullptr, "xx_XX.ISO-8859-15@euro", "ISO-8859-15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + ", LC_ALL=" + c.locale);
    EXPECT_EXIT(
        {
          if (c.variable) {
            setenv("DARTLAUNCH_CODEPAGE", c.variable, 1);
          } else {
            unsetenv("DARTLAUNCH_CODEPAGE");
          }
          setenv("LC_ALL", c.locale, 1);
          const std::string& name = CodePage::Active().Name();
          std::fprintf(stderr, "active: %s\n", name.c_str());
          std::exit(name == c.expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "active: ");
  }
}

}  // namespace
}  // namespace dartlaunch
