/*
 * Rates one sidecar in two steps: a prepare step that decides, and a commit that runs only when
 * there is something to write.
 */
#include "core/sidecar/write_rating.h"

#include "core/sidecar/sidecar_write.h"

namespace quillmere {

std::expected<bool, SidecarError> writeRating(std::int64_t rating, const FileURL& rawFile) {
  return writeSidecarRating(rating, sidecarTargets(rawFile).front());
}

std::expected<bool, SidecarError> writeSidecarRating(std::int64_t rating,
                                                     const SidecarTarget& target) {
  const auto write = prepareSidecarWrite(rating, target);
  if (!write)
    return std::unexpected(write.error());
  // Success without a write: nothing is committed, and the caller gets false, not an error.
  if (!*write)
    return false;
  if (auto committed = commitSidecarWrite(**write); !committed)
    return std::unexpected(committed.error());
  return true;
}

} // namespace quillmere
