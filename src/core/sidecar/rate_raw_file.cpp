/*
 * Writes a RAW file's sidecars one by one and folds their answers into a single result.
 */
#include "core/sidecar/rate_raw_file.h"

#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/write_rating.h"

namespace quillmere {

void RatingOutcome::add(const FileURL& sidecar, const std::expected<bool, SidecarError>& answer) {
  if (!answer) {
    if (!m_failure)
      m_failure = RatingError{sidecar, answer.error()};
    return;
  }
  m_written = m_written || *answer;
}

RatingResult RatingOutcome::result() const {
  // A failure outranks a write: true followed by an error gives the error, although the first
  // sidecar was changed on disk.
  if (m_failure)
    return std::unexpected(*m_failure);
  return m_written;
}

RatingResult rateRawFile(std::int64_t rating, const FileURL& rawFile) {
  RatingOutcome outcome;
  for (const SidecarTarget& target : sidecarTargets(rawFile))
    outcome.add(target.sidecar, writeSidecarRating(rating, target));
  return outcome.result();
}

} // namespace quillmere
