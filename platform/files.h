// File access the core needs: existence checks, whole-file reads, and the
// atomic replacement of a file's content.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/large_buffer.h"

namespace dartlaunch::platform {

// True when a regular file (or a link to one) exists at `path`.
bool FileExists(const std::string& path);

// The whole content of the file at `path`, read with one read call into one
// buffer. std::nullopt when no file exists there. Throws std::system_error
// (with the path in its message) when the file exists but cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// As ReadWholeFile, into a LargeBuffer (huge pages where the system has them)
// for files of many megabytes. size() is the content's length; the byte after
// the content, data()[size()], is a NUL.
std::optional<LargeBuffer> ReadWholeFileToBuffer(const std::string& path);

// Replaces the content of the file at `path` by `content` so that any crash
// leaves either the old or the new content: a temporary file in the same
// directory is written, flushed to disk and renamed over the original, keeping
// the original's permission bits. Through a symbolic link the link's target is
// replaced. A missing file is created (mode 0666 less the umask). When no
// temporary file can be made in the directory but the file itself is writable,
// the file is rewritten in place: only then can a failure part-way (a full
// disk) leave a mix of new and old bytes.
// Throws std::system_error with the system's reason when the content could not
// be stored; except in that in-place case, the original is then untouched.
void ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace dartlaunch::platform
