// On Windows both programs keep their files beside themselves, as they always
// have: there is no per-user folder, so the folder operations below are only
// reached by code that checks for one first.
#include "platform/user_folder.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace dartlaunch::platform {
namespace {

int ErrorNumber(const std::error_code& error) { return error ? error.value() : EIO; }

class Win32UserFolders : public UserFolderSystem {
 public:
  std::optional<std::string> UserFilesDirectory(std::string_view) override { return std::nullopt; }

  std::vector<UserPlace> Places() override { return {}; }

  bool Exists(const std::string& path) override {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
  }

  void CreateDirectories(const std::string& path) override {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path), error);
    if (error) throw PathError(path, ErrorNumber(error));
  }

  std::string CreateTemporaryDirectory(const std::string& pathPrefix) override {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      const std::string path = pathPrefix + std::to_string(attempt);
      std::error_code error;
      if (std::filesystem::create_directory(std::filesystem::path(path), error)) return path;
      if (error) throw PathError(path, ErrorNumber(error));
    }
    throw PathError(pathPrefix, EEXIST);
  }

  void WriteNewFile(const std::string& path, std::string_view content) override {
    if (Exists(path)) throw PathError(path, EEXIST);
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(std::filesystem::path(path), ignored);
      throw PathError(path, EIO);
    }
  }

  bool RenameIfAbsent(const std::string& from, const std::string& to) override {
    if (Exists(to)) return false;
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from), std::filesystem::path(to), error);
    if (error) throw PathError(to, ErrorNumber(error));
    return true;
  }

  void RemoveTree(const std::string& path) noexcept override {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path), ignored);
  }
};

}  // namespace

UserFolderSystem& SystemUserFolders() {
  static Win32UserFolders system;
  return system;
}

}  // namespace dartlaunch::platform
