// On Windows both programs keep their files beside themselves, as they always
// have: there is no per-user folder, so the folder operations below are only
// reached by code that checks for one first. They still work, on names in the
// active code page (through the wide API), so that nothing here depends on
// which code reaches them.
#include "platform/user_folder.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/win32_support.h"

namespace dartlaunch::platform {
namespace {

// A path in the active code page as the file system's own (wide) name.
std::filesystem::path Native(const std::string& path) { return std::filesystem::path(win32::Widen(path)); }

// The error number PathError carries for a failed std::filesystem call: the
// generic condition the system's code stands for.
int ErrorNumber(const std::error_code& error) {
  if (!error) return EIO;
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() ? condition.value() : EIO;
}

class Win32UserFolders : public UserFolderSystem {
 public:
  std::optional<std::string> UserFilesDirectory(std::string_view) override { return std::nullopt; }

  std::vector<UserPlace> Places() override { return {}; }

  bool Exists(const std::string& path) override {
    // Not following links, so that a dangling one counts too.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(Native(path), error);
    return status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::none;
  }

  bool IsFolder(const std::string& path) override {
    std::error_code error;
    return std::filesystem::is_directory(Native(path), error);
  }

  void CreateDirectories(const std::string& path) override {
    std::error_code error;
    std::filesystem::create_directories(Native(path), error);
    if (error) throw PathError(path, ErrorNumber(error));
  }

  std::string CreateTemporaryDirectory(const std::string& pathPrefix) override {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      const std::string path = pathPrefix + std::to_string(attempt);
      std::error_code error;
      if (std::filesystem::create_directory(Native(path), error)) return path;
      if (error) throw PathError(path, ErrorNumber(error));
    }
    throw PathError(pathPrefix, EEXIST);
  }

  void WriteNewFile(const std::string& path, std::string_view content) override {
    if (Exists(path)) throw PathError(path, EEXIST);
    std::ofstream out(Native(path), std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(Native(path), ignored);
      throw PathError(path, EIO);
    }
  }

  bool RenameIfAbsent(const std::string& from, const std::string& to) override {
    if (Exists(to)) return false;
    std::error_code error;
    std::filesystem::rename(Native(from), Native(to), error);
    if (error) throw PathError(to, ErrorNumber(error));
    return true;
  }

  void RemoveTree(const std::string& path) noexcept override {
    std::error_code ignored;
    std::filesystem::remove_all(Native(path), ignored);
  }
};

}  // namespace

UserFolderSystem& SystemUserFolders() {
  static Win32UserFolders system;
  return system;
}

}  // namespace dartlaunch::platform
