// What the operating system names differently from one platform to another,
// and where the running program lives.
#pragma once

#include <string>
#include <string_view>

namespace dartlaunch::platform {

// The separator between a directory and a name; a program directory ends with it.
extern const std::string_view kPathSeparator;        // "/" here, "\\" on Windows
// Appended to a program's base name to make its file name.
extern const std::string_view kExecutableSuffix;     // "" here, ".exe" on Windows
// Started with a file path when no text editor is configured.
extern const std::string_view kDefaultTextEditor;    // "xdg-open" here, "notepad.exe" on Windows
// File name of the settings editor beside the launcher.
extern const std::string_view kSettingsEditorFileName;  // "dartlaunchopt" + kExecutableSuffix

// Full path of the running executable, in the active code page. On POSIX
// systems symbolic links are resolved (so a link in ~/bin still finds the
// files beside the real program); on Windows it is the module's file name
// ("C:\Tools\dartlaunch.exe"). Throws std::system_error when the system
// cannot tell.
std::string ExecutablePath();

// The directory part of `path` including its trailing separator: everything up
// to and including the last separator; empty when there is none. On Windows
// both "\" and "/" separate, and the second byte of a double-byte character
// of the active code page never does.
std::string DirectoryOf(std::string_view path);

// `path` with the extension of its last component replaced by `extension`
// (".ini"), or with `extension` appended when the last component has none.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// True when `path` names the same file from any directory, so that it must
// not be joined to one: a leading "/" here; on Windows a leading "\" or "/"
// (the drive's root, or a share) or a drive letter and colon ("C:\x", and
// "C:x" too, which joined to a directory would name nothing).
bool IsAbsolutePath(std::string_view path);

}  // namespace dartlaunch::platform
