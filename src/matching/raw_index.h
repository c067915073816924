#pragma once

#include "platform/file_url.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillmere {

/// The RAW files of one match grouped by full name key (never cut at
/// separators). Refers to the list it was built from by position; that list
/// must outlive the index and stay unchanged.
class RawIndex {
public:
  /// Cannot fail; keys are computed once per file.
  explicit RawIndex(const std::vector<FileURL>& raws);

  /// Positions in the RAW list of the files with key \p key, in list order;
  /// empty when no file has it.
  [[nodiscard]] std::span<const std::uint32_t> filesWithKey(std::string_view key) const;

  [[nodiscard]] const FileURL& file(std::uint32_t position) const { return m_raws[position]; }

private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };

  // Every key's files lie side by side in m_positions: no list per key.
  struct Group {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
  };

  const std::vector<FileURL>& m_raws;
  std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>> m_groupOfKey;
  std::vector<Group> m_groups;
  std::vector<std::uint32_t> m_positions;
};

} // namespace quillmere
