#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

/// A hash set of name keys that numbers each key in order of first insertion.
/// Open addressing over flat arrays: a library's worth of keys costs a few
/// allocations instead of one node per key.
class KeyTable {
public:
  static constexpr std::uint32_t kMissing = UINT32_MAX;

  /// Sized for \p expectedKeys; grows beyond that as needed. Cannot fail.
  explicit KeyTable(std::size_t expectedKeys = 0);

  /// The number of \p key, which is added when new.
  std::uint32_t insert(std::string_view key);

  /// The number of \p key, or kMissing.
  [[nodiscard]] std::uint32_t find(std::string_view key) const;

  [[nodiscard]] bool contains(std::string_view key) const { return find(key) != kMissing; }
  [[nodiscard]] std::size_t size() const { return m_keyStarts.size(); }

private:
  struct Slot {
    std::uint32_t hashTag = 0;
    std::uint32_t key = kMissing;
  };

  [[nodiscard]] std::string_view keyAt(std::uint32_t number) const;
  /// The slot that holds \p key, or the empty slot where it would go.
  [[nodiscard]] std::size_t slotFor(std::string_view key, std::size_t hash) const;
  void grow();

  std::vector<Slot> m_slots;
  std::string m_keys;
  std::vector<std::uint32_t> m_keyStarts;
};

} // namespace quillmere
