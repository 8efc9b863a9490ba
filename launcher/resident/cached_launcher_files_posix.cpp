#include "launcher/resident/cached_launcher_files_posix.h"

#include <limits.h>
#include <unistd.h>

namespace dartlaunch {
namespace {

// `path` against the current directory when relative: the same name in
// another folder is another list.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return path;
  return std::string(cwd) + "/" + path;
}

}  // namespace

CachedLauncherFiles::CachedLauncherFiles(FileWatch& watch) : watch_(watch) {}

CachedLauncherFiles::CachedLauncherFiles() : watch_(ownWatch_) {}

std::shared_ptr<const EntryList> CachedLauncherFiles::LoadEntryList(const std::string& path) {
  const std::string absolute = Absolute(path);
  if (entries_ && absolute == path_ && Unchanged(watch_, absolute, reading_)) return entries_;
  entries_.reset();  // the old list goes before the new one is read
  // Taken before the read: a change during the read shows at the next load.
  FileReading reading = ReadingOf(watch_, absolute);
  // By its absolute path: the list reads its values back from the file
  // later, when the launcher may serve a request from another folder.
  std::shared_ptr<const EntryList> loaded = SystemLauncherFiles::LoadEntryList(absolute);
  ++loads_;
  path_ = absolute;
  reading_ = reading;
  entries_ = loaded;
  return loaded;
}

}  // namespace dartlaunch
