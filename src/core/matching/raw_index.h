#pragma once

#include "core/matching/key_table.h"
#include "core/matching/raw_file_list.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quillmere {

/// The RAW files of one match grouped by full name key (never cut at
/// separators). Refers to the list it was built from, which must outlive it
/// unchanged.
class RawIndex {
public:
  /// Cannot fail; each file's key is computed once.
  explicit RawIndex(const RawFileList& raws);

  /// Positions in the RAW list of the files with key \p key, in list order;
  /// empty when no file has it.
  [[nodiscard]] std::span<const std::uint32_t> filesWithKey(std::string_view key) const;

  [[nodiscard]] const RawFileList& files() const { return m_raws; }

private:
  // Every key's files lie side by side in m_positions: no list per key.
  struct Group {
    std::uint32_t start = 0;
    std::uint32_t count = 0;
  };

  const RawFileList& m_raws;
  KeyTable m_keys;
  std::vector<Group> m_groups;
  std::vector<std::uint32_t> m_positions;
};

} // namespace quillmere
