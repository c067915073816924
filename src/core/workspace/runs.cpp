#include "core/workspace/runs.h"

#include "core/matching/match_selects.h"
#include "core/metadata/select_ratings.h"

namespace quillmere {

std::optional<MatchResult> MatchRun::run(const WalkControl& control) const {
  return matchSelects(selectsFolder, rawFolder, control);
}

std::optional<RatedMatch> MatchRun::runReadingSelectRatings(const WalkControl& control) const {
  std::optional<MatchResult> match = run(control);
  if (!match)
    return std::nullopt;
  RatedMatch rated{.match = std::move(*match), .selectRatings = {}};
  const auto answers = readSelectRatings(rated.match.matchedSelects);
  rated.selectRatings.reserve(answers.size());
  // A select that cannot be read carries no rating of its own: its RAW file
  // then takes the chosen stars, as it would without the choice.
  for (const auto& answer : answers)
    rated.selectRatings.push_back(answer.value_or(SelectRating::none()));
  return rated;
}

RatingRunResult RatingRun::run(const RatingProgress& progress, std::stop_token stop) const {
  return rateFiles(rating, rawFiles, progress,
                   RatingRunControl{.stop = std::move(stop),
                                    .onBatchCommitted = {},
                                    .fileRatings = fileRatings,
                                    .rawFolder = rawFolder,
                                    .recordChanges = recordChanges});
}

RatingPreview RatingPreviewRun::run(const std::stop_token& stop) const {
  return previewRatings(rating, rawFiles, stop);
}

} // namespace quillmere
