// What the programs print for --help and --version, before any window.
#pragma once

#include <optional>
#include <string>

#include "common/settings_path.h"

namespace dartlaunch {

// The version of both programs, from the project's one version number.
const char* ProgramVersion();

// When the first argument after the program name (argv[1]) is exactly
// "--help" or "--version": the usage or the version text of `program`, to be
// printed on standard output before the program ends with status 0.
// nullopt otherwise: any other first argument names the settings file.
std::optional<std::string> InformationRequested(SettingsUser program, int argc, const char* const* argv);

}  // namespace dartlaunch
