#pragma once

#include "matching/raw_file_list.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

/// The RAW files of one match grouped by full name key (never cut at
/// separators): a hash map from key to the files' positions in the RAW list.
/// Refers to the list it was built from, which must outlive it unchanged.
class RawIndex {
public:
  /// Cannot fail; each file's key is computed once.
  explicit RawIndex(const RawFileList& raws);

  /// Positions in the RAW list of the files with key \p key, in list order;
  /// empty when no file has it.
  [[nodiscard]] std::span<const std::uint32_t> filesWithKey(std::string_view key) const;

  [[nodiscard]] const RawFileList& files() const { return m_raws; }

private:
  // Open addressing over flat arrays: a library's worth of keys costs a few
  // allocations instead of one node and one list per key.
  struct Slot {
    std::uint32_t hashTag = 0;
    std::uint32_t group = kEmpty;
  };
  struct Group {
    std::uint32_t keyStart;
    std::uint32_t keyLength;
    std::uint32_t filesStart;
    std::uint32_t fileCount;
  };
  static constexpr std::uint32_t kEmpty = UINT32_MAX;

  [[nodiscard]] std::string_view keyOf(const Group& group) const;
  /// The slot that holds \p key, or the empty slot where it would go.
  [[nodiscard]] std::size_t slotFor(std::string_view key, std::size_t hash) const;

  const RawFileList& m_raws;
  std::string m_keys;
  std::vector<Group> m_groups;
  std::vector<Slot> m_slots;
  std::vector<std::uint32_t> m_positions;
};

} // namespace quillmere
