// The active code page on Windows: the system's ANSI code page, unless the
// DARTLAUNCH_CODEPAGE variable names another (for tests).
#include "platform/code_page.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/system.h"

namespace dartlaunch {
namespace {

std::string AnsiCodePageName() {
  const UINT page = GetACP();
  return page == 932 ? "CP932" : "CP" + std::to_string(page);
}

// Active() is determined once per process, so each case runs in a fresh
// process of this test program.
TEST(Win32CodePage, ActiveChosenByVariableThenTheAnsiCodePage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* variable;  // DARTLAUNCH_CODEPAGE, or null for unset
    std::string expected;
  };
  const Case cases[] = {
      {"sjis", "CP932"},
      {"iso-8859-1", "ISO-8859-1"},
      {"windows-1252", "WINDOWS-1252"},
      {"NO-SUCH-CHARSET-42", AnsiCodePageName()},  // unknown: as if unset
      {"", AnsiCodePageName()},
      {nullptr, AnsiCodePageName()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + ", ANSI code page " + std::to_string(GetACP()));
    EXPECT_EXIT(
        {
          if (c.variable) {
            test::SetEnv("DARTLAUNCH_CODEPAGE", c.variable);
          } else {
            test::UnsetEnv("DARTLAUNCH_CODEPAGE");
          }
          const std::string& name = CodePage::Active().Name();
          std::fprintf(stderr, "active: %s\n", name.c_str());
          std::exit(name == c.expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "active: ");
  }
}

// Double-byte pages other than 932 would be cut into the wrong characters.
TEST(Win32CodePage, OtherDoubleBytePagesAreRefused) {
  for (const char* name : {"CP936", "CP949", "CP950"}) EXPECT_THROW(CodePage{name}, std::invalid_argument) << name;
}

// The system's pages by number and by their usual names, one byte each.
TEST(Win32CodePage, SingleBytePagesByNameAndNumber) {
  const struct {
    const char* name;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"CP1252", "\x80\xE9", "\xE2\x82\xAC\xC3\xA9"},      // € é
      {"WINDOWS-1251", "\xC6", "\xD0\x96"},                 // Ж
      {"ISO-8859-15", "\xA4", "\xE2\x82\xAC"},              // €
      {"KOI8-R", "\xF6", "\xD0\x96"},                       // Ж
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CodePage page(c.name);
    EXPECT_FALSE(page.IsDoubleByte());
    EXPECT_EQ(page.ToUtf8(c.bytes), c.utf8);
    EXPECT_EQ(page.FromUtf8(c.utf8), c.bytes);
  }
}

}  // namespace
}  // namespace dartlaunch
