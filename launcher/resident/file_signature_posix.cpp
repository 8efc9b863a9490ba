/*
 * Decides whether a file read earlier may be reused, by comparing a stat snapshot taken before the
 * read with a fresh one. ReadingOf takes the snapshot, and Unchanged later checks it with the
 * margin GranularityOf derives from the file's times.
 */
#include "launcher/resident/file_signature_posix.h"

#include <sys/stat.h>
#include <time.h>

namespace dartlaunch {

bool FileSignature::operator==(const FileSignature& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified == other.modified && changed == other.changed;
}

std::optional<FileSignature> SignatureOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileSignature{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                       static_cast<std::int64_t>(info.st_size),
                       {static_cast<std::int64_t>(info.st_mtim.tv_sec),
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec)},
                       {static_cast<std::int64_t>(info.st_ctim.tv_sec),
                        static_cast<std::int64_t>(info.st_ctim.tv_nsec)}};
}

std::int64_t GranularityOf(const FileSignature& signature) {
  // Both parts must be zero: a modification time set to a whole second does not alone mean coarse
  // times.
  if (signature.modified.nanoseconds == 0 && signature.changed.nanoseconds == 0) return 2000000000;
  return 50000000;
}

FileTime FileWatch::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int64_t>(now.tv_nsec)};
}

FileReading ReadingOf(FileWatch& watch, const std::string& path) {
  FileReading reading;
  // An edit between these two calls gets a time too close to takenAt to pass Unchanged.
  reading.takenAt = watch.Now();
  reading.signature = watch.Signature(path);
  return reading;
}

bool Unchanged(FileWatch& watch, const std::string& path, const FileReading& reading) {
  if (!reading.signature) return false;
  const std::optional<FileSignature> now = watch.Signature(path);
  if (!now || *now != *reading.signature) return false;
  // Taken at 100.00 s with the 50 ms margin, settled is 99.95 s: a file modified at 99.96 s fails
  // even with an equal signature.
  const std::int64_t settled = reading.takenAt.Total() - GranularityOf(*now);
  return now->modified.Total() < settled && now->changed.Total() < settled;
}

}  // namespace dartlaunch
