#include "core/sidecar/write_ratings.h"

#include "core/platform/resolve_beneath.h"

#include "core/sidecar/rating_batch.h"
#include "core/sidecar/sidecar_location.h"

namespace quillmere {

std::size_t writeRatings(std::int64_t rating, std::span<const FileURL> rawFiles,
                         const RatingResultHandler& onResult, std::size_t batchSize,
                         const RatingRunControl& control) {
  // Results come out in list order, so their count is how far the run has come.
  std::size_t delivered = 0;
  const RatingResultHandler counted = [&](std::size_t index, const RatingResult& result) {
    ++delivered;
    onResult(index, result);
  };
  // Opened once, so that every sidecar is resolved against the folder that was
  // chosen, whatever its path names while the run goes on.
  std::optional<ChosenFolder> rawFolder;
  if (control.rawFolder)
    if (auto opened = ChosenFolder::open(*control.rawFolder))
      rawFolder = std::move(*opened);
  const ChangeRecording recording{.record = control.recordChanges, .rawFiles = rawFiles};
  RatingBatch batch(counted, rawFolder ? &*rawFolder : nullptr,
                    control.recordChanges ? &recording : nullptr);
  // Files left alone get no result, yet count as done once the files before
  // them are.
  std::size_t leftAlone = 0;
  std::size_t reported = 0;
  const auto commit = [&] {
    batch.commit();
    const std::size_t done = delivered + leftAlone;
    if (control.onBatchCommitted && done > reported)
      control.onBatchCommitted(done);
    reported = done;
  };
  // A stop comes between RAW files, never between the sidecars of one.
  std::size_t next = 0;
  for (; next < rawFiles.size() && !control.stop.stop_requested(); ++next) {
    // Only a file's own 0 leaves it alone: the run's rating is the writer's to judge.
    const std::int64_t fileRating =
        control.fileRatings.empty() ? rating : control.fileRatings[next];
    if (!control.fileRatings.empty() && fileRating == 0) {
      ++leftAlone;
      continue;
    }
    const auto targets = sidecarTargets(rawFiles[next]);
    for (const SidecarTarget& target : targets) {
      if (batch.touchesPending(target))
        commit();
      batch.add(next, fileRating, target, &target == &targets.back());
    }
    if (batch.isFull(batchSize))
      commit();
  }
  commit();
  return next;
}

} // namespace quillmere
