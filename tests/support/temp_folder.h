#pragma once

#include "platform/file_url.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace quillmere::testing_support {

/// A fresh folder under the system's temporary folder, removed with all its
/// content when the object dies.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-test-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    m_path = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    // Folders a test made read-only must become writable again to be removed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path, ignored))
      if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
  }

  [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

  [[nodiscard]] FileURL url(std::string_view relative = {}) const {
    return *FileURL::fromPath(relative.empty() ? m_path.string() : (m_path / relative).string());
  }

  /// Writes \p content to \p relative, making the folders on the way.
  void write(std::string_view relative, std::string_view content) const {
    const auto file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

  [[nodiscard]] std::string read(std::string_view relative) const {
    std::ifstream in(m_path / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  /// The names in \p relative (not recursive), hidden ones included.
  [[nodiscard]] std::set<std::string> names(std::string_view relative = {}) const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(m_path / relative))
      found.insert(entry.path().filename().string());
    return found;
  }

private:
  std::filesystem::path m_path;
};

} // namespace quillmere::testing_support
