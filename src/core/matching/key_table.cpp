/*
 * Numbers distinct byte strings 0, 1, 2 and so on, by linear probing over a power-of-two array of
 * slots. The text of the keys lies end to end in one string, and a slot holds only a key's number
 * and part of its hash. Lookup and insertion share one probe, which ends at the key or at an empty
 * slot.
 */
#include "core/matching/key_table.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace quillmere {

namespace {

std::size_t hashOf(std::string_view key) {
  return std::hash<std::string_view>{}(key);
}

// The low bits of the hash choose the slot, so the tag takes higher ones, in which keys that
// collide there can still differ.
std::uint32_t tagOf(std::size_t hash) {
  return static_cast<std::uint32_t>(hash >> 32);
}

// At most two thirds full: probes stay short and always meet an empty slot.
std::size_t capacityFor(std::size_t keys) {
  return std::bit_ceil(std::max<std::size_t>(16, keys + keys / 2));
}

} // namespace

KeyTable::KeyTable(std::size_t expectedKeys) : m_slots(capacityFor(expectedKeys)) {
  m_keyStarts.reserve(expectedKeys);
}

std::string_view KeyTable::keyAt(std::uint32_t number) const {
  const std::size_t start = m_keyStarts[number];
  const std::size_t end = number + 1 < m_keyStarts.size() ? m_keyStarts[number + 1] : m_keys.size();
  return std::string_view(m_keys).substr(start, end - start);
}

std::size_t KeyTable::slotFor(std::string_view key, std::size_t hash) const {
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& candidate = m_slots[slot];
    if (candidate.key == kMissing)
      return slot;
    if (candidate.hashTag == tagOf(hash) && keyAt(candidate.key) == key)
      return slot;
  }
}

void KeyTable::grow() {
  std::vector<Slot> old = std::move(m_slots);
  m_slots.assign(old.size() * 2, Slot{});
  const std::size_t mask = m_slots.size() - 1;
  for (const Slot& slot : old) {
    if (slot.key == kMissing)
      continue;
    // The tag holds only part of the hash, so it is computed again from the text. The stored keys
    // are distinct, so the first empty slot will do.
    std::size_t target = hashOf(keyAt(slot.key)) & mask;
    while (m_slots[target].key != kMissing)
      target = (target + 1) & mask;
    m_slots[target] = slot;
  }
}

std::uint32_t KeyTable::insert(std::string_view key) {
  const std::size_t hash = hashOf(key);
  // This reference points into m_slots, which grow() replaces, so the slot must be filled before
  // that call.
  Slot& slot = m_slots[slotFor(key, hash)];
  if (slot.key != kMissing)
    return slot.key;
  const auto number = static_cast<std::uint32_t>(m_keyStarts.size());
  slot = {tagOf(hash), number};
  m_keyStarts.push_back(static_cast<std::uint32_t>(m_keys.size()));
  m_keys += key;
  // With 16 slots, the twelfth key asks for 12 + 6 = 18, rounded up to 32, and the table doubles.
  if (capacityFor(m_keyStarts.size()) > m_slots.size())
    grow();
  return number;
}

std::uint32_t KeyTable::find(std::string_view key) const {
  return m_slots[slotFor(key, hashOf(key))].key;
}

} // namespace quillmere
