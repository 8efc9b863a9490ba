// Where a program is, and where the files it reads and writes live.
#pragma once

#include <string>
#include <string_view>

namespace dartlaunch {

struct ProgramFiles {
  // A program whose files lie beside it (portable): the folder of the files
  // is the program directory. Implicit, so that a plain executable path
  // serves wherever the files are known to be beside the program.
  ProgramFiles(std::string executablePath);  // NOLINT(google-explicit-constructor)
  // A program whose files live in `filesDirectory` (ending with the separator).
  ProgramFiles(std::string executablePath, std::string filesDirectory);

  // The directory of the executable, ending with the separator: other
  // programs of the same installation are started from here.
  std::string ProgramDirectory() const;
  // The folder of the files followed by the executable's file name with
  // `extension` (".ini", ".dat") in place of its own.
  std::string OwnFile(std::string_view extension) const;
  // True when the files live apart from the program: in the user's folder of
  // an installed copy.
  bool InUserFolder() const;

  std::string executablePath;  // the running program, links resolved
  std::string filesDirectory;  // ends with the separator
};

}  // namespace dartlaunch
