#pragma once

#include "core/matching/name_key.h"
#include "core/matching/raw_index.h"
#include "core/text/unicode_text.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quillmere {

/// Calls visit(prefix) for the part of \p key before each separator code
/// point, left to right; a prefix may be empty.
template <typename Visit> void forEachSeparatorPrefix(std::string_view key, Visit visit) {
  for (std::size_t offset = 0; offset < key.size();) {
    const std::size_t separatorStart = offset;
    if (keySeparators.contains(nextCodePoint(key, offset)))
      visit(key.substr(0, separatorStart));
  }
}

/// The RAW files that answer one select. Only their number and, when there is
/// one, which file it is decide the outcome, so they are counted, not collected.
struct Candidates {
  std::size_t count = 0;
  /// Position in the RAW list of the first candidate; meaningful when count > 0.
  std::uint32_t first = 0;

  void add(std::span<const std::uint32_t> files) {
    if (count == 0 && !files.empty())
      first = files.front();
    count += files.size();
  }
  [[nodiscard]] bool isSingle() const { return count == 1; }
};

/// The files under the select's full \p key; only when there are none, the
/// files under every separator prefix of it.
[[nodiscard]] Candidates findCandidates(const RawIndex& index, std::string_view key);

} // namespace quillmere
