// What tells the resident launcher that a file changed since it was read:
// device, inode, size, and the modification and change times to the
// nanosecond. The change time is in it because an edit can put the
// modification time back (touch -d), but never the change time.
//
// Times are only as fine as the file system keeps them (whole seconds on
// some), so a file edited twice within one tick keeps its signature. A
// reading therefore also notes when it was taken, and a file whose times are
// not older than that by the file system's granularity counts as changed
// ("racily clean"): it is read again until a reading comes after its last
// edit by more than that.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dartlaunch {

struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator==(const FileTime& other) const {
    return seconds == other.seconds && nanoseconds == other.nanoseconds;
  }
  // Nanoseconds since the epoch.
  std::int64_t Total() const { return seconds * 1000000000 + nanoseconds; }
};

struct FileSignature {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  FileTime modified;
  FileTime changed;
  bool operator==(const FileSignature& other) const;
  bool operator!=(const FileSignature& other) const { return !(*this == other); }
};

// The signature of the file at `path` (links followed); nullopt when there is
// nothing there.
std::optional<FileSignature> SignatureOf(const std::string& path);

// The granularity of the times in `signature`, in nanoseconds: 2 s when both
// are whole seconds (file systems that keep seconds only, or even seconds),
// else 50 ms (nanosecond times still come from a clock that advances a tick
// of a few milliseconds at a time).
std::int64_t GranularityOf(const FileSignature& signature);

// Where signatures and the time come from: the file system and the system
// clock; tests put in pinned or coarse ones.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  virtual std::optional<FileSignature> Signature(const std::string& path) { return SignatureOf(path); }
  virtual FileTime Now();
};

// A file as seen just before it was read.
struct FileReading {
  std::optional<FileSignature> signature;  // nullopt: nothing was there
  FileTime takenAt;
};

// Takes the reading of `path` (the time first, then the signature); read the
// file after this.
FileReading ReadingOf(FileWatch& watch, const std::string& path);

// True when the file at `path` is certainly as it was at `reading`: there was
// a file, its signature is the same, and its times are older than the
// reading by more than their granularity.
bool Unchanged(FileWatch& watch, const std::string& path, const FileReading& reading);

}  // namespace dartlaunch
