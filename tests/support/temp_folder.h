#pragma once

#include "core/platform/file_url.h"
#include "support/file_bytes.h"
#include "support/temp_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace quillmere::testing_support {

/// A TempTree seen through std::filesystem paths, with whole-file helpers.
class TempFolder {
public:
  [[nodiscard]] std::filesystem::path path() const { return m_tree.root(); }

  [[nodiscard]] FileURL url(std::string_view relative = {}) const { return m_tree.url(relative); }

  /// Writes \p content to \p relative, making the folders on the way.
  void write(std::string_view relative, std::string_view content) const {
    const auto file = path() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }

  [[nodiscard]] std::string read(std::string_view relative) const {
    return fileBytes(path() / relative);
  }

  /// The names in \p relative (not recursive), hidden ones included.
  [[nodiscard]] std::set<std::string> names(std::string_view relative = {}) const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path() / relative))
      found.insert(entry.path().filename().string());
    return found;
  }

private:
  TempTree m_tree;
};

} // namespace quillmere::testing_support
