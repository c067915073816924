#include "matching/raw_index.h"

#include "matching/name_key.h"

namespace quillmere {

RawIndex::RawIndex(const std::vector<FileURL>& raws) : m_raws(raws) {
  m_groupOfKey.reserve(raws.size());
  std::vector<std::uint32_t> groupOfFile;
  groupOfFile.reserve(raws.size());
  for (const FileURL& raw : raws) {
    const auto [slot, isNew] =
        m_groupOfKey.try_emplace(nameKey(raw), static_cast<std::uint32_t>(m_groups.size()));
    if (isNew)
      m_groups.emplace_back();
    ++m_groups[slot->second].count;
    groupOfFile.push_back(slot->second);
  }

  std::uint32_t start = 0;
  for (Group& group : m_groups) {
    group.start = start;
    start += group.count;
    group.count = 0;
  }
  m_positions.resize(raws.size());
  for (std::uint32_t position = 0; position < groupOfFile.size(); ++position) {
    Group& group = m_groups[groupOfFile[position]];
    m_positions[group.start + group.count++] = position;
  }
}

std::span<const std::uint32_t> RawIndex::filesWithKey(std::string_view key) const {
  const auto found = m_groupOfKey.find(key);
  if (found == m_groupOfKey.end())
    return {};
  const Group& group = m_groups[found->second];
  return std::span(m_positions).subspan(group.start, group.count);
}

} // namespace quillmere
