#pragma once

#include "core/platform/file_url.h"

#include <cstddef>
#include <cstdint>
#include <memory>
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

  /// Adds every entry of \p other after those already here, in its order.
  void append(const RawFileList& other);

  [[nodiscard]] std::size_t size() const { return m_size; }
  [[nodiscard]] std::string_view name(std::uint32_t position) const;
  [[nodiscard]] FileURL url(std::uint32_t position) const;
  [[nodiscard]] std::vector<FileURL> urls() const;

private:
  // Offsets are 32-bit: four gigabytes of names would take some 200 million RAW files.
  struct Entry {
    std::uint32_t folder;
    std::uint32_t nameStart;
    std::uint32_t nameLength;
  };

  // Names and entries live in fixed chunks rather than in one growing array:
  // growing by reallocation copied the whole list again and again and touched
  // twice its memory, a quarter of the match's time on a large library.
  static constexpr unsigned kNameChunkShift = 20;
  static constexpr std::uint32_t kNameChunkSize = 1u << kNameChunkShift;
  static constexpr unsigned kEntryChunkShift = 16;
  static constexpr std::uint32_t kEntryChunkSize = 1u << kEntryChunkShift;

  [[nodiscard]] std::string_view folderPath(std::uint32_t folder) const;
  [[nodiscard]] const Entry& entry(std::uint32_t position) const;
  [[nodiscard]] std::uint32_t storeName(std::string_view name);

  std::string m_folderPaths;
  std::vector<std::uint32_t> m_folderStarts;
  std::vector<std::unique_ptr<char[]>> m_nameChunks;
  std::uint32_t m_nameEnd = 0;
  std::vector<std::unique_ptr<Entry[]>> m_entryChunks;
  std::uint32_t m_size = 0;
};

} // namespace quillmere
