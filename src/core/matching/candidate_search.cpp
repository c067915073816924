/*
 * Looks up the full key first and returns on any hit, so prefix matches never add to an exact one.
 */
#include "core/matching/candidate_search.h"

namespace quillmere {

Candidates findCandidates(const RawIndex& index, std::string_view key) {
  Candidates candidates;
  candidates.add(index.filesWithKey(key));
  if (candidates.count > 0)
    return candidates;
  forEachSeparatorPrefix(
      key, [&](std::string_view prefix) { candidates.add(index.filesWithKey(prefix)); });
  return candidates;
}

} // namespace quillmere
