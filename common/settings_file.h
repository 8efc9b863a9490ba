// The settings file: an initialization file of sections and "key=value" lines.
//
// One SettingsFile object is one batch: it loads the file once, answers reads
// from memory (its own writes included), collects writes in memory, and
// Commit() stores them in one atomic step, exclusive of other programs'
// saves. Reading never fails and takes no lock.
//
// Reading rules:
// - Lines end at CR LF, LF or CR; a last line without a line end counts. A
//   UTF-8 byte-order mark at the start is skipped (and kept on writing).
// - Blanks are space, tab and vertical tab.
// - A line whose first non-blank character is '[' opens a section; its name
//   runs to the first ']' that is a character of its own (never the trail
//   byte of a double-byte character), or to the end of the line, trimmed of
//   blanks; text after the ']' is ignored. A line whose first non-blank
//   character is ';' is a comment. Lines before the first section are never
//   read.
// - A key line is split at its first '='; blanks around the name, around the
//   '=' and at the end of the line are dropped. A line without '=' is no key.
//   "key=" has an empty value.
// - Section and key names match character by character in the file object's
//   code page, ignoring the case of single-byte ASCII letters only (every
//   multi-byte character must be equal byte for byte). The names a caller
//   passes lose the spaces around them, and only spaces. Only the first
//   section of a name counts, and in it the first line of a key.
// - A value of two or more characters whose first and last characters are the
//   same quote (" or ') loses both. At most 2047 bytes of a value come back.
// - The default a caller passes comes back without blanks at its end and cut
//   to 2047 bytes, as a value would.
// - A file that starts with the UTF-16 LE byte-order mark (FF FE) is UTF-16 LE
//   text: the same rules apply to its characters; names and values pass to
//   and from the caller in the file object's code page (a character the code
//   page lacks reads as '?'), and writing keeps the file UTF-16 LE with its
//   own line ends and every code unit outside the change, lone surrogates and
//   a last odd byte included. Any other file is text in the code page.
//
// Writing rules: a write replaces only the value of the key's first line in the
// section's first occurrence, keeping every other byte (a rewritten last line
// that had no line end gets the file's line end). A missing key goes after
// the last non-blank line of its section; a missing section is appended at the
// end (after a line end when the last line has none). New lines use the file's
// first line end; a file that has none (a new or empty file) gets the system's,
// platform::TextLineEnd(): CR LF on Windows, LF elsewhere. A value that would lose its quotes on
// reading, or would lose a blank at either end, is written inside one more pair
// of double quotes.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/code_page.h"

namespace dartlaunch {

// A batch of writes that cannot be stored. what() is "<path> に書き込めません",
// followed, when there is one, by a line with the reason: the system's (as
// "Permission denied" for a read-only file), why a name or value cannot be
// stored, or that another program kept the file locked.
class SettingsWriteError : public std::runtime_error {
 public:
  SettingsWriteError(const std::string& path, const std::string& reason);
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

class SettingsFile {
 public:
  // How long Commit() waits for another program's save of the same file.
  static constexpr std::chrono::milliseconds kLockWait{5000};

  // Loads the file at `path`; a missing file reads as empty. So does one that
  // exists but cannot be read (no permission, a directory, a FIFO or device),
  // and every write of the batch is then refused, so that it is never
  // overwritten.
  // Names and values are text in `codePage`, which must outlive the object.
  explicit SettingsFile(std::string path, const CodePage& codePage = CodePage::Active());

  const std::string& Path() const { return path_; }
  bool Existed() const { return existed_; }

  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // ParseSettingsInteger of the value; `fallback` for a missing key.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const;

  // Changes the in-memory content only. Throws SettingsWriteError (and leaves
  // the batch unusable: Commit() then writes nothing and throws again) when a
  // section, key or value cannot be stored so that it reads back the same: CR
  // or LF anywhere, a key holding '=' or starting with ';' or '[', a section
  // holding ']' as a character of its own, a section or key with a blank (tab,
  // vertical tab) at either end once the caller's spaces are dropped, an empty
  // key, or a value longer than 2047 bytes.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);

  // Stores the batch's writes. Does nothing when there were no writes. Takes
  // the file's platform::ReplaceLock (waiting up to `lockWait` for another
  // program's save), loads the file again, applies the batch's writes in
  // their order to what it holds now (so that a change another program saved
  // since this batch loaded the file is kept), replaces the file
  // (platform::ReplaceFileContent) and only then releases the lock. Throws
  // SettingsWriteError when the system refuses, the file cannot be read
  // again, or the lock is not free within `lockWait` (reason: another
  // program is saving the file); the file is then unchanged.
  void Commit(std::chrono::milliseconds lockWait = kLockWait);

  // The content as it would be written (for tests and diagnostics).
  std::string Content() const;

 private:
  std::string path_;
  const CodePage* codePage_;
  // The file's text as the rules work on it: its bytes, or for a UTF-16 LE
  // file the text after the byte-order mark in UTF-8 form (lone surrogates
  // included), with a last byte that completes no code unit in oddByte_.
  std::string content_;
  bool utf16_ = false;
  std::string oddByte_;
  bool existed_ = false;
  bool dirty_ = false;
  bool refused_ = false;
  std::string refusedReason_;
  // The batch's writes, replayed at Commit() onto the file as it is then.
  struct Write {
    std::string section;
    std::string key;
    std::string value;
  };
  std::vector<Write> writes_;
};

}  // namespace dartlaunch
