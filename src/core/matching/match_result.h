#pragma once

#include "core/platform/file_url.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillmere {

/// The result of one match. The empty result is 0, 0, an empty list and an empty list.
struct MatchResult {
  std::int64_t matchedCount = 0;
  std::int64_t notFoundCount = 0;
  /// File names of the selects that found no RAW file or more than one, in name order.
  std::vector<std::string> unmatchedFiles;
  /// Every RAW file some select found, once each, in the order the selects first found them.
  std::vector<FileURL> matchedRAWs;
  /// Every select that found exactly one RAW file, in name order (matchedCount of them).
  std::vector<FileURL> matchedSelects;
  /// For each entry of matchedSelects, the place in matchedRAWs of the RAW file it found.
  std::vector<std::size_t> rawOfMatchedSelect;

  friend bool operator==(const MatchResult&, const MatchResult&) = default;
};

} // namespace quillmere
