#pragma once

#include "core/platform/file_url.h"
#include "core/sidecar/rating_run.h"
#include "core/sidecar/sidecar_change.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace quillmere {

/// The tallies of undoing a rating run.
struct RatingUndoResult {
  /// Sidecars given back their bytes from before the run.
  std::int64_t restored = 0;
  /// Sidecars the run created, removed again.
  std::int64_t removed = 0;
  /// Sidecars left alone because they no longer hold what the run wrote.
  std::int64_t changedSince = 0;
  /// Sidecars that could not be undone, in order; rawFile names the RAW file
  /// the change was recorded for.
  std::vector<RatingFailure> failures;
  /// Changes not looked at because the undo was stopped.
  std::int64_t notUndone = 0;

  friend bool operator==(const RatingUndoResult&, const RatingUndoResult&) = default;
};

/// What a caller may hand an undo besides the changes; both parts optional.
struct RatingUndoControl {
  /// Checked between batches; the batch in flight is finished.
  std::stop_token stop;
  /// Told after each batch how many changes are done, of how many.
  std::function<void(std::size_t done, std::size_t total)> onProgress;
};

/// Undoes \p changes, as a run recorded them, last first: a sidecar that
/// still holds exactly the bytes the run wrote gets its old bytes back, or is
/// removed when the run created it; one that holds its old bytes already (the
/// run never reached it) is left as it is and counted nowhere; any other is
/// left alone and counted as changedSince. The changes are untrusted: only a
/// sidecar name (NAME.xmp, NAME.EXT.xmp) of a RAW file that exists is
/// written, anything else fails with notARawFileSidecar. Each file is
/// replaced atomically through a flushed temporary, as a run writes, and the
/// folders are flushed: a kill leaves each sidecar as it was or undone.
[[nodiscard]] RatingUndoResult undoRatingChanges(std::span<const SidecarChange> changes,
                                                 const RatingUndoControl& control = {});

/// The undo's alert text: the counts, then those changed since the run, the
/// failures as in the run's summary, and what a stop left.
[[nodiscard]] std::string ratingUndoSummary(const RatingUndoResult& result);

} // namespace quillmere
