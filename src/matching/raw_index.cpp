/*
 * Groups the files of a RAW list by name key in two passes. The first finds or creates the group
 * of each file's key and counts its files; the second turns the counts into adjoining runs of
 * m_positions. A lookup then hashes its key, probes the slots and returns a view of one run, valid
 * only while the index lives.
 */
#include "matching/raw_index.h"

#include "matching/name_key.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace quillmere {

namespace {

std::size_t hashOf(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

// The probe starts from the low bits of the hash, so the high half still helps to tell colliding
// keys apart. The shift needs a 64-bit size_t.
std::uint32_t tagOf(std::size_t hash) {
  return static_cast<std::uint32_t>(hash >> 32);
}

} // namespace

std::string_view RawIndex::keyOf(const Group& group) const {
  return std::string_view(m_keys).substr(group.keyStart, group.keyLength);
}

// The mask stands in for a remainder because the slot count is a power of two: 100 files ask for
// 150 slots and get 256. The loop ends only because an empty slot exists. Equal tags do not prove
// equal keys, so the key text decides.
std::size_t RawIndex::slotFor(std::string_view key, std::size_t hash) const {
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& candidate = m_slots[slot];
    if (candidate.group == kEmpty)
      return slot;
    if (candidate.hashTag == tagOf(hash) && keyOf(m_groups[candidate.group]) == key)
      return slot;
  }
}

RawIndex::RawIndex(const RawFileList& raws) : m_raws(raws) {
  // At most two thirds full: probes stay short and always meet an empty slot,
  // and the table of a large library still fits the processor's caches better
  // than a sparser one.
  m_slots.resize(std::bit_ceil(std::max<std::size_t>(16, raws.size() + raws.size() / 2)));
  m_groups.reserve(raws.size());
  m_keys.reserve(raws.nameBytes());
  std::vector<std::uint32_t> groupOfFile;
  groupOfFile.reserve(raws.size());
  for (std::uint32_t position = 0; position < raws.size(); ++position) {
    const std::string key = nameKeyOfName(raws.name(position));
    const std::size_t hash = hashOf(key);
    Slot& slot = m_slots[slotFor(key, hash)];
    if (slot.group == kEmpty) {
      slot = {tagOf(hash), static_cast<std::uint32_t>(m_groups.size())};
      m_groups.push_back({static_cast<std::uint32_t>(m_keys.size()),
                          static_cast<std::uint32_t>(key.size()), 0, 0});
      m_keys += key;
    }
    ++m_groups[slot.group].fileCount;
    groupOfFile.push_back(slot.group);
  }

  // Lay every key's files side by side, each run in list order.
  std::uint32_t start = 0;
  // Counts of 2, 1 and 3 become starts 0, 2 and 5. Each count is then zeroed to serve as the write
  // cursor of the loop below, which brings it back to its value.
  for (Group& group : m_groups) {
    group.filesStart = start;
    start += group.fileCount;
    group.fileCount = 0;
  }
  m_positions.resize(raws.size());
  for (std::uint32_t position = 0; position < groupOfFile.size(); ++position) {
    Group& group = m_groups[groupOfFile[position]];
    m_positions[group.filesStart + group.fileCount++] = position;
  }
}

std::span<const std::uint32_t> RawIndex::filesWithKey(std::string_view key) const {
  const std::size_t hash = hashOf(key);
  const Slot& slot = m_slots[slotFor(key, hash)];
  if (slot.group == kEmpty)
    return {};
  const Group& group = m_groups[slot.group];
  return std::span(m_positions).subspan(group.filesStart, group.fileCount);
}

} // namespace quillmere
