/*
 * Finds the user's folders from the environment, the user database and user-dirs.dirs, and makes
 * folders and files with plain POSIX calls. A lookup that finds nothing gives an empty or shorter
 * answer, except that UserFilesDirectory throws std::runtime_error; a failed step that creates or
 * renames throws PathError with the errno value. The one shared object has no fields, so the
 * methods depend on each other just through the environment and the file system.
 */
#include "platform/user_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/files.h"
#include "platform/xdg.h"

namespace dartlaunch::platform {
namespace {

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // Copied at once, because a later change to the environment may invalidate the pointer getenv
  // returned.
  return std::string(value);
}

// HOME, or the user database's home folder when HOME is unset or empty.
std::optional<std::string> HomeDirectory() {
  // A relative HOME is returned as it stands; ConfigHomeFrom and Places each reject it by its
  // first character.
  if (std::optional<std::string> home = Variable("HOME"); home && !home->empty()) return home;
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives a return value of 0 with `found` null, so both are tested. The
  // strings of `entry` lie in `buffer`, which is why the folder is copied out before returning.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir) {
    return std::string(found->pw_dir);
  }
  return std::nullopt;
}

// stat follows links: a link to a folder counts, a dangling one does not.
bool IsDirectory(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

class PosixUserFolders : public UserFolderSystem {
 public:
  std::optional<std::string> UserFilesDirectory(std::string_view programName) override {
    const std::optional<std::string> configHome = ConfigHomeFrom(Variable("XDG_CONFIG_HOME"), HomeDirectory());
    if (!configHome) {
      throw std::runtime_error(
          "no folder for the user's files: XDG_CONFIG_HOME and HOME are not set to an absolute "
          "path and the user database names no home folder");
    }
    return *configHome + "/" + std::string(programName) + "/";
  }

  std::vector<UserPlace> Places() override {
    std::vector<UserPlace> places;
    const std::optional<std::string> home = HomeDirectory();
    // UserPlace paths are absolute, so without an absolute home there is nothing to build them on.
    if (!home || home->empty() || home->front() != '/') return places;
    std::string homePath = *home;
    while (homePath.size() > 1 && homePath.back() == '/') homePath.pop_back();
    places.push_back({"home", homePath});

    // The well-known folders as the user (or the desktop) named them, with
    // the usual names where the file says nothing.
    struct Known {
      const char* variable;
      const char* name;
      const char* usual;
    };
    static constexpr Known kKnown[] = {
        {"XDG_DESKTOP_DIR", "desktop", "Desktop"},     {"XDG_DOCUMENTS_DIR", "documents", "Documents"},
        {"XDG_DOWNLOAD_DIR", "downloads", "Downloads"}, {"XDG_MUSIC_DIR", "music", "Music"},
        {"XDG_PICTURES_DIR", "pictures", "Pictures"},   {"XDG_VIDEOS_DIR", "videos", "Videos"},
    };
    std::vector<std::pair<std::string, std::string>> named;
    if (const std::optional<std::string> configHome = ConfigHomeFrom(Variable("XDG_CONFIG_HOME"), home)) {
      try {
        if (const std::optional<std::string> text = ReadWholeFile(*configHome + "/user-dirs.dirs")) {
          named = ParseUserDirs(*text, homePath);
        }
      } catch (const std::system_error&) {
        // An unreadable file leaves the usual names.
      }
    }
    // With the home folder "/", an empty base gives "/Desktop" rather than "//Desktop".
    const std::string base = homePath == "/" ? std::string() : homePath;
    for (const Known& known : kKnown) {
      std::string path = base + "/" + known.usual;
      // No break: when the file names a variable twice, the later line wins.
      for (const auto& [variable, value] : named) {
        if (variable == known.variable) path = value;
      }
      // A folder the user turned off points at the home folder itself.
      if (path != homePath && IsDirectory(path)) places.push_back({known.name, path});
    }
    return places;
  }

  bool Exists(const std::string& path) override {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
  }

  bool IsFolder(const std::string& path) override { return IsDirectory(path); }

  void CreateDirectories(const std::string& path) override {
    // Holds the folders this call made, outermost first. A failure walks it backwards, since rmdir
    // removes a folder only once it is empty.
    std::vector<std::string> made;
    std::size_t next = 1;  // a leading "/" is the root, which exists
    while (next <= path.size()) {
      // Each round takes the path up to the next slash: "/a/b/" tries "/a", then "/a/b", and the
      // last prefix, "/a/b/", is skipped for its trailing slash.
      std::size_t slash = path.find('/', next);
      if (slash == std::string::npos) slash = path.size();
      const std::string prefix = path.substr(0, slash);
      next = slash + 1;
      if (prefix.empty() || prefix.back() == '/') continue;  // "//" in the path
      if (mkdir(prefix.c_str(), 0700) == 0) {
        made.push_back(prefix);
        continue;
      }
      // Saved now, because the stat and rmdir calls below may overwrite errno.
      int error = errno;
      // An existing folder is fine, even one another process has just made. A file or a dangling
      // link in its place is reported as ENOTDIR, which says more than "exists".
      if (error == EEXIST) {
        if (IsDirectory(prefix)) continue;
        error = ENOTDIR;
      }
      for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
      throw PathError(prefix, error);
    }
  }

  std::string CreateTemporaryDirectory(const std::string& pathPrefix) override {
    std::string pattern = pathPrefix + "XXXXXX";
    // mkdtemp replaces the six X's inside `pattern` itself, so `pattern` is the result, and the
    // error message builds the unexpanded name anew.
    if (mkdtemp(pattern.data()) == nullptr) throw PathError(pathPrefix + "XXXXXX", errno);
    return pattern;
  }

  void WriteNewFile(const std::string& path, std::string_view content) override {
    // O_EXCL makes open fail if anything is at the path, a dangling link included. Cleanup after a
    // later error is thus aimed at a file this call created, not at one that was there before.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw PathError(path, errno);
    std::size_t written = 0;
    int error = 0;
    while (written < content.size()) {
      // write may take fewer bytes than offered, so the loop goes on from `written`; a call
      // interrupted by a signal before writing is repeated.
      const ssize_t n = write(fd, content.data() + written, content.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      written += static_cast<std::size_t>(n);
    }
    // Some write errors show up only when the data is forced out, so success is not reported
    // before fsync.
    if (error == 0 && fsync(fd) != 0) error = errno;
    // Runs after a failed write too, so that the descriptor is not leaked; the first error is the
    // one kept.
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      unlink(path.c_str());
      throw PathError(path, error);
    }
  }

  bool RenameIfAbsent(const std::string& from, const std::string& to) override {
    // The kernel checks and renames in one step, so nothing can appear at `to` in between.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) throw PathError(to, errno);
    // A file system without the no-replace rename: check, then rename. (A
    // plain rename would put a folder in place of an empty one.)
    if (Exists(to)) return false;
    if (rename(from.c_str(), to.c_str()) != 0) {
      // Something may have appeared at `to` since the check; a folder with content there gives one
      // of these errors and counts as already present.
      if (errno == EEXIST || errno == ENOTEMPTY) return false;
      throw PathError(to, errno);
    }
    return true;
  }

  void RemoveTree(const std::string& path) noexcept override {
    // This overload reports file system errors in its argument instead of throwing. Links inside
    // the tree are removed, not followed.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

UserFolderSystem& SystemUserFolders() {
  static PosixUserFolders system;
  return system;
}

}  // namespace dartlaunch::platform
