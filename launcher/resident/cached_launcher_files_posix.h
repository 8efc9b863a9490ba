// The launcher's files for a resident launcher: an entry list that has not
// changed since it was loaded (see Unchanged in file_signature_posix.h) is
// handed out again instead of being read once more, so a list of a million
// lines costs one read, not one per show.
#pragma once

#include <memory>
#include <string>

#include "launcher/resident/file_signature_posix.h"
#include "launcher/system_services.h"

namespace dartlaunch {

class CachedLauncherFiles : public SystemLauncherFiles {
 public:
  // `watch` tells signatures and the time; it outlives this object.
  explicit CachedLauncherFiles(FileWatch& watch);
  CachedLauncherFiles();  // the file system and the system clock

  std::shared_ptr<const EntryList> LoadEntryList(const std::string& path) override;
  // How many times a file was read (for tests and measurements).
  int Loads() const { return loads_; }

 private:
  FileWatch ownWatch_;
  FileWatch& watch_;
  std::string path_;  // absolute
  FileReading reading_;
  std::shared_ptr<const EntryList> entries_;
  int loads_ = 0;
};

}  // namespace dartlaunch
