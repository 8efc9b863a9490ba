#include "launcher/expand_macro.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "tests/support/native_path.h"

namespace dartlaunch {
namespace {

struct ExpandCase {
  const char* commandTemplate;
  const char* value;
  const char* expected;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ExpandCase& c, std::ostream* os) {
  *os << "[" << c.commandTemplate << "] with [" << c.value << "]";
}


class ExpandMacroTable : public ::testing::TestWithParam<ExpandCase> {};

// The paths of the table are written with "/" and given to ExpandMacro with
// the system's separator.
TEST_P(ExpandMacroTable, GivesTheCommandLine) {
  const ExpandCase& c = GetParam();
  const CodePage utf8("UTF-8");
  using test::NativePath;
  EXPECT_EQ(ExpandMacro(NativePath(c.commandTemplate), NativePath(c.value), utf8), NativePath(c.expected))
      << "template: " << c.commandTemplate << "  value: " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Templates, ExpandMacroTable,
    ::testing::Values(
        // %P is the value itself.
        ExpandCase{"/opt/ed/ed %P", "/docs/a.txt", "/opt/ed/ed /docs/a.txt"},
        ExpandCase{"xdg-open \"%P\"", "/docs/my file.txt", "xdg-open \"/docs/my file.txt\""},
        // %D is the value up to its last separator; lower case works too.
        ExpandCase{"files %d", "/docs/a.txt", "files /docs"},
        ExpandCase{"files %D", "/docs/sub/a.txt", "files /docs/sub"},
        ExpandCase{"files %D", "/docs/", "files /docs"},
        // No separator, or only the leading one: the directory is empty.
        ExpandCase{"files %D", "a.txt", "files "},
        ExpandCase{"files %D", "/a.txt", "files "},
        // A template with %D expands only %D.
        ExpandCase{"%D/backup %P", "/docs/a.txt", "/docs/backup %P"},
        // Every %P, whatever its case.
        ExpandCase{"%P %p", "/docs/a.txt", "/docs/a.txt /docs/a.txt"},
        // Neither macro: unchanged.
        ExpandCase{"/usr/bin/tool", "/docs/a.txt", "/usr/bin/tool"},
        ExpandCase{"/usr/bin/tool %X", "anything", "/usr/bin/tool %X"},
        // Inserted text is not expanded again.
        ExpandCase{"open %P", "/x/%P/%D.txt", "open /x/%P/%D.txt"},
        ExpandCase{"in %D", "/x/%D/a.txt", "in /x/%D"},
        // Multi-byte directory names stay whole.
        ExpandCase{"files %D", "/ドキュメント/メモ.txt", "files /ドキュメント"},
        // An empty value: %P disappears.
        ExpandCase{"run %P end", "", "run  end"}));

}  // namespace
}  // namespace dartlaunch
