#pragma once

#include "platform/file_url.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

/// The RAW entries of one walk, in walk order, stored compactly: each folder
/// path once, the names side by side, and a FileURL made only when asked for.
/// A library of a million entries then costs a few bytes per RAW file beyond
/// its name.
class RawFileList {
public:
  /// \p folderPath ends in "/"; entries of one folder arrive together, as a walk reports them.
  void add(std::string_view folderPath, std::string_view name);

  [[nodiscard]] std::size_t size() const { return m_entries.size(); }
  [[nodiscard]] std::string_view name(std::uint32_t position) const;
  /// The length of all names together.
  [[nodiscard]] std::size_t nameBytes() const { return m_names.size(); }
  [[nodiscard]] FileURL url(std::uint32_t position) const;
  [[nodiscard]] std::vector<FileURL> urls() const;

private:
  // Offsets are 32-bit: four gigabytes of names would take some 200 million RAW files.
  struct Entry {
    std::uint32_t folder;
    std::uint32_t nameStart;
    std::uint32_t nameLength;
  };

  [[nodiscard]] std::string_view folderPath(std::uint32_t folder) const;

  std::string m_folderPaths;
  std::vector<std::uint32_t> m_folderStarts;
  std::string m_names;
  std::vector<Entry> m_entries;
};

} // namespace quillmere
