/*
 * Passes each target's answer to a RatingOutcome in sidecarTargets order, without stopping at a
 * failure, so both sidecars are tried.
 */
#include "core/sidecar/sequential_rating.h"

#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_write.h"

namespace quillmere {

RatingResult rateRawFileSequentially(std::int64_t rating, const FileURL& rawFile) {
  RatingOutcome outcome;
  for (const SidecarTarget& target : sidecarTargets(rawFile))
    outcome.add(target.sidecar, writeSidecarRating(rating, target));
  return outcome.result();
}

} // namespace quillmere
