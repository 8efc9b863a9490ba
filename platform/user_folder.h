// Where an installed program keeps each user's own files, and the few file
// system calls that making such a folder needs. They sit behind one interface
// so that tests can make any step fail; SystemUserFolders() is the real one.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace dartlaunch::platform {

// A file system step that failed: the path it was about and the system's
// reason (code().message()). what() is "<path>: <reason>".
class PathError : public std::system_error {
 public:
  PathError(std::string path, int error)
      : std::system_error(error, std::generic_category(), path), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A folder of the user's that a new entry list starts with.
struct UserPlace {
  std::string name;  // short lower-case word: "home", "desktop", ...
  std::string path;  // absolute, without a trailing separator
};

class UserFolderSystem {
 public:
  virtual ~UserFolderSystem() = default;

  // The folder in which an installed program named `programName` keeps the
  // files of the user running it, ending with the separator. On Linux and
  // other POSIX systems: the XDG configuration home (XDG_CONFIG_HOME when it
  // holds an absolute path, otherwise the home folder + "/.config") followed by
  // `programName`. nullopt where programs always keep their files beside
  // themselves (Windows). Throws std::runtime_error when the user has no home
  // folder to put it in (neither variable set, no entry in the user database).
  virtual std::optional<std::string> UserFilesDirectory(std::string_view programName) = 0;

  // The user's home folder and the well-known folders below it that exist
  // (desktop, documents, downloads, music, pictures, videos), in that order.
  // Never throws: a place that cannot be found is left out.
  virtual std::vector<UserPlace> Places() = 0;

  // True when anything exists at `path`: a file, a folder or a link (a
  // dangling link too, so that nothing a user put there is ever replaced).
  virtual bool Exists(const std::string& path) = 0;

  // True when `path` is a folder, or a link that leads to one.
  virtual bool IsFolder(const std::string& path) = 0;

  // Creates the folder `path` and every missing folder above it, each with
  // mode 0700; existing ones are left as they are. On failure, the folders
  // this call made are removed again and PathError names the folder that
  // could not be made.
  virtual void CreateDirectories(const std::string& path) = 0;

  // Creates a new, empty folder with mode 0700 whose path is `pathPrefix`
  // followed by a few random characters, and returns that path (no trailing
  // separator). Throws PathError naming the pattern.
  virtual std::string CreateTemporaryDirectory(const std::string& pathPrefix) = 0;

  // Creates the file `path`, which must not exist yet, with `content` (mode
  // 0600). Throws PathError naming the file; a partly written file is removed.
  virtual void WriteNewFile(const std::string& path, std::string_view content) = 0;

  // Renames the folder `from` to `to` unless something exists at `to`:
  // false then, and nothing changed. Throws PathError naming `to` on any other
  // failure.
  virtual bool RenameIfAbsent(const std::string& from, const std::string& to) = 0;

  // Removes `path` and everything in it, as far as it can; never throws.
  virtual void RemoveTree(const std::string& path) noexcept = 0;
};

// The running system's implementation.
UserFolderSystem& SystemUserFolders();

}  // namespace dartlaunch::platform
