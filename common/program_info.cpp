/*
 * Supplies the help and version texts of both programs as strings and leaves the printing to the
 * caller. The first argument selects the kind of text, and the SettingsUser value selects the
 * program it describes.
 */
#include "common/program_info.h"

#include <string_view>

namespace dartlaunch {
namespace {

// The adjacent literals join into one string, so each line carries its own line end, the last one
// included.
constexpr char kLauncherUsage[] =
    "Usage: dartlaunch [SETTINGS-FILE]\n"
    "       dartlaunch --resident [--prepare] [SETTINGS-FILE]\n"
    "       dartlaunch --help | --version\n"
    "\n"
    "A one-line window with the names of the entry list. Type the first letters\n"
    "of a name and press Enter: the command template app_path of the settings\n"
    "file is started with the entry's value (%P) or its folder (%D).\n"
    "\n"
    "  SETTINGS-FILE  the settings file to read instead of dartlaunch.ini; a\n"
    "                 relative name is taken in the folder of the files\n"
    "\n"
    "Keys: Enter app_path, Shift+Enter shift_app_path, Ctrl+D edit the entry\n"
    "list, Ctrl+I edit the settings file, F12 the settings editor, Esc close.\n"
    "\n"
    "Files: dartlaunch.ini and dartlaunch.dat beside the program. Installed\n"
    "(../share/dartlaunch/ next to the program's folder) without dartlaunch.ini\n"
    "beside it: in $XDG_CONFIG_HOME/dartlaunch/ (~/.config/dartlaunch/), which\n"
    "the first start makes and fills.\n"
    "\n"
    "--resident keeps the launcher running for dartlaunch-show, which a hotkey\n"
    "runs to have the window in milliseconds (--prepare: no window until asked).\n"
    "\n"
    "See dartlaunch(1).\n";

// The rule for the folder of the files also stands in the launcher's usage; a change to it has to
// be made in both texts.
constexpr char kEditorUsage[] =
    "Usage: dartlaunchopt [SETTINGS-FILE]\n"
    "       dartlaunchopt --help | --version\n"
    "\n"
    "A dialog that shows every value of the launcher's settings file and writes\n"
    "them back on OK.\n"
    "\n"
    "  SETTINGS-FILE  the settings file to edit instead of dartlaunch.ini; a\n"
    "                 relative name is taken in the folder of the files\n"
    "\n"
    "Files: dartlaunch.ini beside the program. Installed (../share/dartlaunch/\n"
    "next to the program's folder) without dartlaunch.ini beside it: in\n"
    "$XDG_CONFIG_HOME/dartlaunch/ (~/.config/dartlaunch/), the launcher's folder,\n"
    "which the first start of either program makes and fills.\n"
    "\n"
    "See dartlaunchopt(1).\n";

}  // namespace

// The macro must expand to a C string, since it is returned as a pointer and appended to a
// std::string below.
const char* ProgramVersion() { return DARTLAUNCH_VERSION; }

std::optional<std::string> InformationRequested(SettingsUser program, int argc, const char* const* argv) {
  // The null test comes before the string_view is built, because building one from a null pointer
  // is undefined.
  if (argc < 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view argument = argv[1];
  // Every value other than Launcher gets the editor's texts.
  const bool launcher = program == SettingsUser::Launcher;
  if (argument == "--help") return std::string(launcher ? kLauncherUsage : kEditorUsage);
  if (argument == "--version") {
    // Starting from a std::string makes + join text; two plain character pointers could not be
    // added. A version of "1.0" would give "dartlaunch 1.0" and a line end.
    return std::string(launcher ? "dartlaunch " : "dartlaunchopt ") + ProgramVersion() + "\n";
  }
  // Later arguments are not looked at: "dartlaunch my.ini --help" ends here.
  return std::nullopt;
}

}  // namespace dartlaunch
