#pragma once

#include "core/platform/file_url.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>

namespace quillmere::testing_support {

/// Linux's memory file system where it can be written to, else the system's
/// temporary directory: for tests whose every flush would otherwise wait on
/// whatever else the machine writes to its disk.
inline std::filesystem::path memoryBackedTempDirectory() {
  const std::filesystem::path shared = "/dev/shm";
  std::error_code error;
  if (std::filesystem::is_directory(shared, error) && ::access(shared.c_str(), W_OK | X_OK) == 0)
    return shared;
  return std::filesystem::temp_directory_path();
}

/// A real folder in the system's temporary directory (or in \p parent), removed with everything
/// in it when the object goes. Paths given to it are relative to its root and
/// are byte strings, so names need not be UTF-8.
class TempTree {
public:
  TempTree() : TempTree(std::filesystem::temp_directory_path()) {}
  explicit TempTree(const std::filesystem::path& parent) {
    std::string pattern = (parent / "quillmere-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a temporary folder");
    m_root = pattern;
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    std::error_code ignored;
    // Folders a test made unreadable or read-only must open up again to be removed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             m_root, std::filesystem::directory_options::skip_permission_denied, ignored))
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_root, ignored);
  }

  [[nodiscard]] const std::string& root() const { return m_root; }
  [[nodiscard]] std::string path(std::string_view relative) const {
    return relative.empty() ? m_root : m_root + "/" + std::string(relative);
  }
  [[nodiscard]] FileURL url(std::string_view relative = {}) const {
    return *FileURL::fromPath(path(relative));
  }

  /// Creates an empty file, and the folders above it.
  void file(std::string_view relative) const {
    const std::filesystem::path full = path(relative);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full).put('x');
  }
  void files(std::initializer_list<std::string_view> relatives) const {
    for (const auto relative : relatives)
      file(relative);
  }
  void folder(std::string_view relative) const {
    std::filesystem::create_directories(path(relative));
  }
  void link(std::string_view target, std::string_view relative) const {
    std::filesystem::create_symlink(std::string(target), path(relative));
  }
  void remove(std::string_view relative) const { std::filesystem::remove_all(path(relative)); }

private:
  std::string m_root;
};

} // namespace quillmere::testing_support
