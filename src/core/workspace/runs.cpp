#include "core/workspace/runs.h"

#include "core/matching/match_selects.h"

namespace quillmere {

std::optional<MatchResult> MatchRun::run(const WalkControl& control) const {
  return matchSelects(selectsFolder, rawFolder, control);
}

RatingRunResult RatingRun::run(const RatingProgress& progress, std::stop_token stop) const {
  return rateFiles(rating, rawFiles, progress,
                   RatingRunControl{.stop = std::move(stop),
                                    .onBatchCommitted = {},
                                    .rawFolder = rawFolder,
                                    .recordChanges = recordChanges});
}

RatingPreview RatingPreviewRun::run(const std::stop_token& stop) const {
  return previewRatings(rating, rawFiles, stop);
}

} // namespace quillmere
