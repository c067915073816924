/*
 * Keeps the first failure it is given and ORs together the written flags; a failure outranks any
 * write in the result.
 */
#include "core/sidecar/rating_result.h"

namespace quillmere {

void RatingOutcome::add(const FileURL& sidecar, const SidecarResult& answer) {
  if (!answer) {
    if (!m_failure)
      m_failure = RatingError{sidecar, answer.error()};
    return;
  }
  m_written = m_written || *answer;
}

RatingResult RatingOutcome::result() const {
  if (m_failure)
    return std::unexpected(*m_failure);
  return m_written;
}

} // namespace quillmere
