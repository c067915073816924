/*
 * Groups files by key with a counting sort. The first pass numbers the keys and counts their
 * files, the counts then become the start of each run, and the second pass writes the positions
 * into place.
 */
#include "core/matching/raw_index.h"

#include "core/matching/name_key.h"

namespace quillmere {

RawIndex::RawIndex(const RawFileList& raws) : m_raws(raws), m_keys(raws.size()) {
  std::vector<std::uint32_t> groupOfFile;
  groupOfFile.reserve(raws.size());
  for (std::uint32_t position = 0; position < raws.size(); ++position) {
    const std::uint32_t group = m_keys.insert(nameKeyOfName(raws.name(position)));
    // Keys are numbered in order of first insertion, so a new key's number equals the count of
    // groups so far.
    if (group == m_groups.size())
      m_groups.emplace_back();
    ++m_groups[group].count;
    groupOfFile.push_back(group);
  }

  // Lay every key's files side by side, each run in list order.
  std::uint32_t start = 0;
  for (Group& group : m_groups) {
    group.start = start;
    start += group.count;
    // The count starts again as the fill cursor of the second pass and ends at its old value. Keys
    // a, b, a give starts 0 and 2 and positions 0, 2, 1.
    group.count = 0;
  }
  m_positions.resize(raws.size());
  for (std::uint32_t position = 0; position < groupOfFile.size(); ++position) {
    Group& group = m_groups[groupOfFile[position]];
    m_positions[group.start + group.count++] = position;
  }
}

std::span<const std::uint32_t> RawIndex::filesWithKey(std::string_view key) const {
  const std::uint32_t group = m_keys.find(key);
  if (group == KeyTable::kMissing)
    return {};
  return std::span(m_positions).subspan(m_groups[group].start, m_groups[group].count);
}

} // namespace quillmere
