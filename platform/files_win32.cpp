// Files on Windows, through the wide API (paths are converted from the active
// code page, so that any name the page can spell works).
#include "platform/files.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/paths.h"
#include "platform/win32_support.h"

namespace dartlaunch::platform {
namespace {

using win32::ThrowSystemError;
using win32::Widen;

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Closes now; 0 or the error code.
  DWORD Close() {
    const DWORD error = CloseHandle(handle_) ? 0 : GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    return error;
  }

 private:
  HANDLE handle_;
};

// Writes all of `content`; 0 or the error code.
DWORD WriteAll(HANDLE file, std::string_view content) {
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return GetLastError();
    data += written;
    left -= written;
  }
  return 0;
}

// The fallback when no temporary file can be made beside the file: overwrite
// it in place. Returns false when the file cannot be opened for writing.
bool RewriteInPlace(const std::wstring& target, const std::string& path, std::string_view content) {
  Handle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  DWORD error = WriteAll(file.get(), content);
  if (error == 0 && !SetEndOfFile(file.get())) error = GetLastError();
  if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
  const DWORD closeError = file.Close();
  if (error == 0) error = closeError;
  if (error != 0) ThrowSystemError(error, path);
  return true;
}

// Creates a new, empty temporary file beside `target` ("\dir\.name.tmp-<n>")
// and returns its handle and name; an invalid handle and the error code when
// none can be made.
Handle CreateTemporaryBeside(const std::string& target, std::wstring* temporary, DWORD* error) {
  const std::string directory = DirectoryOf(target);
  const std::string name = target.substr(directory.size());
  static LONG counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned long unique = GetCurrentProcessId() * 1000003ul + static_cast<unsigned long>(InterlockedIncrement(&counter)) +
                                 GetTickCount();
    *temporary = Widen(directory + "." + name + ".tmp-" + std::to_string(unique % 1000000));
    HANDLE handle =
        CreateFileW(temporary->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return Handle(handle);
    *error = GetLastError();
    if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) break;
  }
  return Handle(INVALID_HANDLE_VALUE);
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<LargeBuffer> ReadWholeFileToBuffer(const std::string& path) {
  // Others may read the file meanwhile but not write it.
  Handle file(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    ThrowSystemError(error, path);
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) ThrowSystemError(GetLastError(), path);
  // One byte more than the size, so that a read tells that the end was
  // reached, and one for the NUL after the content.
  LargeBuffer content(static_cast<std::size_t>(size.QuadPart) + 2);
  std::size_t filled = 0;
  for (;;) {
    const std::size_t room = content.size() - 1 - filled;
    const DWORD chunk = room > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(room);
    DWORD got = 0;
    if (!ReadFile(file.get(), content.data() + filled, chunk, &got, nullptr)) ThrowSystemError(GetLastError(), path);
    filled += got;
    if (got < chunk) break;  // the end of the file
    if (filled == content.size() - 1) {  // the file grew since its size was taken
      LargeBuffer larger(content.size() * 2);
      std::memcpy(larger.data(), content.data(), filled);
      content = std::move(larger);
    }
  }
  content.data()[filled] = '\0';
  content.SetSize(filled);
  return content;
}

void ReplaceFileContent(const std::string& path, std::string_view content) {
  const std::wstring target = Widen(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
  // A read-only file is not replaced, whatever the folder allows (renaming
  // over it would succeed on some systems and lose the attribute).
  if (existed && (attributes & FILE_ATTRIBUTE_READONLY) != 0) ThrowSystemError(ERROR_ACCESS_DENIED, path);
  if (existed && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ThrowSystemError(ERROR_ACCESS_DENIED, path);

  std::wstring temporary;
  DWORD error = 0;
  Handle file = CreateTemporaryBeside(path, &temporary, &error);
  if (!file.valid()) {
    if (existed && RewriteInPlace(target, path, content)) return;
    ThrowSystemError(error, path);
  }

  error = WriteAll(file.get(), content);
  if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
  const DWORD closeError = file.Close();
  if (error == 0) error = closeError;
  // The original's attributes go with the new content whichever way it
  // replaces the original (and Wine's ReplaceFileW carries none over).
  constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                          FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (error == 0 && existed && (attributes & kKept) != 0 &&
      !SetFileAttributesW(temporary.c_str(), attributes & kKept)) {
    error = GetLastError();
  }
  if (error == 0) {
    // ReplaceFileW gives the new content the original's attributes, owner
    // and security; where the file system cannot do that, a plain rename
    // over the original still replaces it atomically.
    const bool replaced =
        existed && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
    const DWORD replaceError = replaced || !existed ? 0 : GetLastError();
    if (!replaced &&
        !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      error = replaceError != 0 ? replaceError : GetLastError();
    }
  }
  if (error != 0) {
    DeleteFileW(temporary.c_str());
    ThrowSystemError(error, path);
  }
}

}  // namespace dartlaunch::platform
