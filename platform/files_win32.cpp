// Files on Windows, through the wide API (paths are converted from the active
// code page, so that any name the page can spell works).
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/win32_support.h"

namespace dartlaunch::platform {

std::string_view TextLineEnd() { return "\r\n"; }

namespace {

using win32::ThrowSystemError;
using win32::Widen;

[[noreturn]] void ThrowCondition(std::errc condition, const std::string& path) {
  throw std::system_error(std::make_error_code(condition), path);
}

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  // Gives the handle up without closing it.
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  // Closes now; 0 or the error code.
  DWORD Close() {
    const DWORD error = CloseHandle(handle_) ? 0 : GetLastError();
    handle_ = INVALID_HANDLE_VALUE;
    return error;
  }

 private:
  HANDLE handle_;
};

// Opens what `path` finally names (through links) only to ask about it.
Handle OpenToQuery(const std::wstring& path) {
  return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The full name of an open file or folder, links resolved ("\\?\C:\..."); empty
// when the system cannot tell.
std::wstring FinalPathOf(HANDLE handle) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                                   FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    name.resize(length + 1);
  }
}

// `path`, or the file it links to when it is a symbolic link (or another
// reparse point) whose target exists.
std::wstring ResolveLinks(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  const Handle file = OpenToQuery(path);
  if (!file.valid()) return path;
  const std::wstring final = FinalPathOf(file.get());
  return final.empty() ? path : final;
}

// The length of the folder part of `path`, its last separator included.
std::size_t FolderLength(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? 0 : separator + 1;
}

// Attributes of what `path` finally names (through links); INVALID_FILE_ATTRIBUTES
// when nothing is there.
DWORD FinalAttributes(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return attributes;
  const Handle file = OpenToQuery(wide);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return INVALID_FILE_ATTRIBUTES;
  return info.dwFileAttributes;
}

// Moves the file pointer to `offset`; 0 or the error code.
DWORD SeekTo(HANDLE file, std::uint64_t offset) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) ? 0 : GetLastError();
}

// Cuts or extends the file to `size` bytes; 0 or the error code.
DWORD SetSize(HANDLE file, std::uint64_t size) {
  if (const DWORD error = SeekTo(file, size); error != 0) return error;
  return SetEndOfFile(file) ? 0 : GetLastError();
}

// Writes all of `content` at the start of the file; 0 or the error code.
DWORD WriteAll(HANDLE file, std::string_view content) {
  if (const DWORD error = SeekTo(file, 0); error != 0) return error;
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;  // no progress and no reason: do not spin
    data += written;
    left -= written;
  }
  return 0;
}

// The whole content of an open file, read from its start; 0 or the error code.
DWORD ReadAll(HANDLE file, std::string& content) {
  content.clear();
  if (const DWORD error = SeekTo(file, 0); error != 0) return error;
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) return GetLastError();
    if (got == 0) return 0;
    content.append(chunk, got);
  }
}

// Overwrites the file itself, for when it cannot be replaced by a new file,
// as on POSIX: the room the new content needs is reserved first (when that
// fails the file is cut back to its old size, its bytes untouched), the old
// content is kept in memory and written back when writing the new one fails
// part-way, and the file gets its new length only once the new content is in.
void RewriteInPlace(const std::wstring& target, const std::string& path, std::string_view content) {
  Handle file(CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) ThrowSystemError(GetLastError(), path);
  std::string old;
  if (const DWORD error = ReadAll(file.get(), old); error != 0) ThrowSystemError(error, path);
  if (content.size() > old.size()) {
    if (const DWORD error = SetSize(file.get(), content.size()); error != 0) {
      SetSize(file.get(), old.size());
      ThrowSystemError(error, path);
    }
  }
  DWORD error = WriteAll(file.get(), content);
  if (error == 0) error = SetSize(file.get(), content.size());
  if (error == 0 && !FlushFileBuffers(file.get())) error = GetLastError();
  if (error != 0) {
    // The old content fits in the room it had; put it back as well as we can.
    if (WriteAll(file.get(), old) == 0 && SetSize(file.get(), old.size()) == 0) FlushFileBuffers(file.get());
    ThrowSystemError(error, path);
  }
  if (const DWORD closeError = file.Close(); closeError != 0) ThrowSystemError(closeError, path);
}

bool IsLetterOrDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Six letters or digits, different on every call and in every process.
std::wstring RandomSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  LARGE_INTEGER ticks{};
  QueryPerformanceCounter(&ticks);
  std::uint64_t mixed = static_cast<std::uint64_t>(ticks.QuadPart) ^
                        (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                        (++counter * 0x9E3779B97F4A7C15ull);
  // splitmix64's finaliser spreads every input bit over the result.
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
  mixed ^= mixed >> 31;
  static const wchar_t kAlphabet[] = L"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) {
    suffix += kAlphabet[mixed % 62];
    mixed /= 62;
  }
  return suffix;
}

constexpr std::uint64_t kStaleAfter100ns = 60ull * 10'000'000ull;  // a minute

std::uint64_t AsNumber(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Removes the temporary files of `name` that writers killed before their
// replacement left in `folder`: files named "." + name + ".tmp-" and six
// letters or digits, last written over a minute ago, so that a save under way
// elsewhere is never disturbed. Whoever may delete them may remove them (the
// folder's permissions decide, not their owner). Not being able to look or to
// remove is no reason to fail the save.
void RemoveStaleTemporaries(const std::wstring& folder, const std::wstring& name) {
  const std::wstring prefix = L"." + name + L".tmp-";
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileExW((folder + prefix + L"*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  do {
    const std::wstring entry = found.cFileName;
    if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0 ||
        !std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(), IsLetterOrDigit) ||
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        AsNumber(found.ftLastWriteTime) + kStaleAfter100ns > AsNumber(now)) {
      continue;
    }
    DeleteFileW((folder + entry).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// Creates a new, empty temporary file "." + name + ".tmp-" + six letters or
// digits in `folder`; an invalid handle and the error code in `error` when
// none can be made.
Handle CreateTemporary(const std::wstring& folder, const std::wstring& name, std::wstring& temporary, DWORD& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = folder + L"." + name + L".tmp-" + RandomSuffix();
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return Handle(INVALID_HANDLE_VALUE);
}

// The number of names (hard links) the existing file has; 1 when the system
// cannot tell.
DWORD LinkCount(const std::wstring& path) {
  const Handle file = OpenToQuery(path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &info)) return 1;
  return info.nNumberOfLinks;
}

// The name ReplaceLock locks for `path`: the full name of the file it finally
// names (or of its folder and its name, while it does not exist), in upper
// case as the file system compares names, reduced to a hash that fits the
// length limit of an object's name. Two spellings of one file give one name.
std::string LockKey(const std::string& path) {
  const std::wstring wide = Widen(path);
  std::wstring full;
  if (const Handle file = OpenToQuery(wide); file.valid()) full = FinalPathOf(file.get());
  if (full.empty()) {
    std::wstring absolute(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(absolute.size()), absolute.data(), nullptr);
      if (length == 0) {
        absolute = wide;
        break;
      }
      if (length < absolute.size()) {
        absolute.resize(length);
        break;
      }
      absolute.resize(length + 1);
    }
    const std::size_t folderLength = FolderLength(absolute);
    std::wstring folder;
    if (const Handle parent = OpenToQuery(absolute.substr(0, folderLength)); parent.valid()) {
      folder = FinalPathOf(parent.get());
    }
    if (folder.empty()) {
      full = absolute;
    } else {
      full = folder + (folder.back() == L'\\' ? L"" : L"\\") + absolute.substr(folderLength);
    }
  }
  if (!full.empty()) CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  std::uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a over the UTF-16 units
  for (const wchar_t unit : full) {
    hash = (hash ^ static_cast<std::uint16_t>(unit)) * 0x100000001B3ull;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string key = "dartlaunch-save-";
  for (int shift = 60; shift >= 0; shift -= 4) key += kDigits[(hash >> shift) & 0xF];
  return key;
}

// The keys this process holds: a named mutex may be taken again by the thread
// that owns it, so a second lock of one file from that thread has to be held
// back here.
struct HeldKeys {
  std::mutex mutex;
  std::condition_variable released;
  std::set<std::string> keys;
};

HeldKeys& Held() {
  static HeldKeys held;
  return held;
}

void ForgetKey(const std::string& key) {
  HeldKeys& held = Held();
  {
    const std::lock_guard<std::mutex> guard(held.mutex);
    held.keys.erase(key);
  }
  held.released.notify_all();
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = FinalAttributes(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool PathExists(const std::string& path) { return FinalAttributes(path) != INVALID_FILE_ATTRIBUTES; }

std::optional<FileReader> FileReader::Open(const std::string& path) {
  const std::wstring wide = Widen(path);
  // Others may read the file meanwhile, or replace it, but not write it.
  Handle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      ThrowCondition(std::errc::is_a_directory, path);
    }
    ThrowSystemError(error, path);
  }
  // A console, a pipe or a device is never read: it may never end.
  if (GetFileType(file.get()) != FILE_TYPE_DISK) throw std::system_error(NotARegularFile(), path);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) ThrowSystemError(GetLastError(), path);
  FileStamp stamp;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  stamp.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  stamp.modified = static_cast<std::int64_t>((std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                             info.ftLastWriteTime.dwLowDateTime);
  return FileReader(path, reinterpret_cast<std::intptr_t>(file.Release()), stamp);
}

FileReader::~FileReader() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

FileReader::FileReader(FileReader&& other) noexcept
    : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, -1)), stamp_(other.stamp_) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
  if (this != &other) {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
    stamp_ = other.stamp_;
  }
  return *this;
}

void FileReader::Seek(std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), to, nullptr, FILE_BEGIN)) {
    ThrowSystemError(GetLastError(), path_);
  }
}

std::size_t FileReader::Read(char* data, std::size_t size) {
  // ReadFile takes at most a DWORD's worth at once.
  const DWORD chunk = size > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(handle_), data, chunk, &got, nullptr)) {
    ThrowSystemError(GetLastError(), path_);
  }
  return got;
}

void ReplaceFileContent(const std::string& path, std::string_view content) {
  const std::wstring target = ResolveLinks(Widen(path));
  const std::size_t folderLength = FolderLength(target);
  const std::wstring folder = target.substr(0, folderLength);
  const std::wstring name = target.substr(folderLength);

  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
  if (existed && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) ThrowCondition(std::errc::is_a_directory, path);
  // A read-only file is not replaced, whatever the folder allows (renaming
  // over it would succeed on some systems and lose the attribute).
  if (existed && (attributes & FILE_ATTRIBUTE_READONLY) != 0) ThrowSystemError(ERROR_ACCESS_DENIED, path);

  RemoveStaleTemporaries(folder, name);
  // A new file would leave the other names of the file with the old content.
  if (existed && LinkCount(target) > 1) return RewriteInPlace(target, path, content);

  std::wstring temporary;
  DWORD error = 0;
  Handle file = CreateTemporary(folder, name, temporary, error);
  if (!file.valid()) {
    if (existed) return RewriteInPlace(target, path, content);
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

ReplaceLock::ReplaceLock(const std::string& path, std::chrono::milliseconds wait) : target_(LockKey(path)) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  HeldKeys& held = Held();
  {
    std::unique_lock<std::mutex> guard(held.mutex);
    if (!held.released.wait_until(guard, deadline, [&] { return held.keys.count(target_) == 0; })) {
      ThrowCondition(std::errc::timed_out, path);
    }
    held.keys.insert(target_);
  }
  // A mutex of the login session named after the file: other programs take
  // the same one, and the system gives it up when a holder ends without
  // releasing it (WAIT_ABANDONED: the file is whole, a replacement being one
  // step).
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + Widen(target_)).c_str());
  if (mutex == nullptr) {
    const DWORD error = GetLastError();
    ForgetKey(target_);
    ThrowSystemError(error, path);
  }
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - Clock::now(), Clock::duration(0)));
  const DWORD waited = WaitForSingleObject(
      mutex, static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(left.count(), INFINITE - 1)));
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
    return;
  }
  const DWORD error = waited == WAIT_FAILED ? GetLastError() : 0;
  CloseHandle(mutex);
  ForgetKey(target_);
  if (error != 0) ThrowSystemError(error, path);
  ThrowCondition(std::errc::timed_out, path);
}

ReplaceLock::~ReplaceLock() {
  const HANDLE mutex = reinterpret_cast<HANDLE>(handle_);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  ForgetKey(target_);
}

}  // namespace dartlaunch::platform
