/*
 * Derives a program's directory and the names of its files from two stored paths.
 */
#include "common/program_files.h"

#include <utility>

#include "platform/paths.h"

namespace dartlaunch {

// filesDirectory is computed from the member, already set because it is declared first; the
// parameter has been moved from by then.
ProgramFiles::ProgramFiles(std::string executable)
    : executablePath(std::move(executable)), filesDirectory(platform::DirectoryOf(executablePath)) {}

ProgramFiles::ProgramFiles(std::string executable, std::string files)
    : executablePath(std::move(executable)), filesDirectory(std::move(files)) {}

std::string ProgramFiles::ProgramDirectory() const { return platform::DirectoryOf(executablePath); }

std::string ProgramFiles::OwnFile(std::string_view extension) const {
  // The directory includes its separator: "/opt/d/dartlaunch" minus "/opt/d/" leaves "dartlaunch".
  const std::string fileName = executablePath.substr(ProgramDirectory().size());
  return filesDirectory + platform::ReplaceExtension(fileName, extension);
}

// Compares text, so both paths must be spelled alike.
bool ProgramFiles::InUserFolder() const { return filesDirectory != ProgramDirectory(); }

}  // namespace dartlaunch
