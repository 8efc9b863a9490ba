// The line ends the settings file writer gives a file that has none of its
// own, checked over one table of files for each system's test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/settings_file.h"
#include "tests/support/temp_dir.h"

namespace dartlaunch::test {

// `systemEnd`: the line end a new or empty file, or one whose only line has
// no end yet, must get; `otherEnd`: the other one, which a file that has it
// keeps.
inline void ExpectNewLinesEndAs(const std::string& systemEnd, const std::string& otherEnd) {
  const auto lines = [](const std::string& end, const std::string& first) {
    return first + "[Pos]" + end + "Width=300" + end + "[Path]" + end + "app_path=ed %P" + end;
  };
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    std::string after;
  };
  const Case cases[] = {
      {"a new file", nullptr, lines(systemEnd, "")},
      {"an empty file", "", lines(systemEnd, "")},
      {"a line without a line end", "; note", lines(systemEnd, "; note" + systemEnd)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = c.before ? dir.Write("new.ini", c.before) : dir.File("new.ini");
    if (!c.before) std::remove(path.c_str());
    SettingsFile file(path);
    file.WriteInteger("Pos", "Width", 300);
    file.WriteString("Path", "app_path", "ed %P");
    file.Commit();
    EXPECT_EQ(dir.Read("new.ini"), c.after) << c.what;
  }
  // A file with line ends keeps its own.
  dir.Write("own.ini", "[Pos]" + otherEnd + "Width=1" + otherEnd);
  SettingsFile file(dir.File("own.ini"));
  file.WriteInteger("Pos", "Width", 300);
  file.WriteString("Path", "app_path", "ed %P");
  file.Commit();
  EXPECT_EQ(dir.Read("own.ini"), lines(otherEnd, "")) << "a file with line ends of its own";
}

}  // namespace dartlaunch::test
