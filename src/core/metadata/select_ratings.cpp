#include "core/metadata/select_ratings.h"

#include "core/platform/parallel_work.h"

namespace quillmere {

std::vector<std::expected<SelectRating, Error>> readSelectRatings(std::span<const FileURL> selects,
                                                                  unsigned threadCount) {
  std::vector<std::expected<SelectRating, Error>> ratings(selects.size(), SelectRating::none());
  // Each thread takes the next unread select, so a slow file holds up only
  // its own thread; each answer goes to its own slot, so no lock is needed.
  forEachInParallel(selects.size(), threadCount,
                    [&](std::size_t i) { ratings[i] = readSelectRating(selects[i]); });
  return ratings;
}

} // namespace quillmere
