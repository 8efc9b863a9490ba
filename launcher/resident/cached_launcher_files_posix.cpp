#include "launcher/resident/cached_launcher_files_posix.h"

namespace dartlaunch {

std::shared_ptr<const EntryList> CachedLauncherFiles::LoadEntryList(const std::string& path) {
  const std::optional<FileSignature> now = SignatureOf(path);
  if (entries_ && now && path == path_ && signature_ == now) return entries_;
  entries_.reset();  // the old list goes before the new one is read
  std::shared_ptr<const EntryList> loaded = SystemLauncherFiles::LoadEntryList(path);
  ++loads_;
  // Taken before the read: a change during the read shows at the next load.
  path_ = path;
  signature_ = now;
  entries_ = loaded;
  return loaded;
}

}  // namespace dartlaunch
