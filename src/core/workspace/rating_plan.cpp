/*
 * Merges the ratings of many selects into one decision per RAW file, then derives the counts, the
 * run's list and the confirmation text from it. The plan is indexed like the RAW files, and that
 * order must survive into the run's list, where position alone ties a rating to its file.
 */
#include "core/workspace/rating_plan.h"

#include <algorithm>

namespace quillmere {

std::vector<PlannedRating> planRatings(std::size_t rawCount,
                                       std::span<const std::size_t> rawOfSelect,
                                       std::span<const SelectRating> selectRatings,
                                       std::int64_t chosen) {
  std::vector<std::int64_t> highest(rawCount, 0);
  std::vector<bool> rejected(rawCount, false);
  // Selects past the shorter list are ignored, so a RAW file with no other select falls back to
  // the chosen stars.
  const std::size_t known = std::min(rawOfSelect.size(), selectRatings.size());
  for (std::size_t i = 0; i < known; ++i) {
    const std::size_t raw = rawOfSelect[i];
    // Such an index would write past the end of both vectors.
    if (raw >= rawCount)
      continue;
    if (selectRatings[i].isRejected())
      rejected[raw] = true;
    highest[raw] = std::max(highest[raw], selectRatings[i].stars());
  }
  std::vector<PlannedRating> plan(rawCount);
  for (std::size_t raw = 0; raw < rawCount; ++raw) {
    // Rejection is tested first, so it wins in whatever order the selects came: stars 3 and 5 give
    // 5, but 5 plus a rejected select gives 0.
    if (rejected[raw])
      plan[raw] = {.rating = 0, .from = RatingSource::rejected};
    else if (highest[raw] > 0)
      plan[raw] = {.rating = highest[raw], .from = RatingSource::select};
    else
      plan[raw] = {.rating = chosen, .from = RatingSource::chosen};
  }
  return plan;
}

RatingPlanCounts countPlan(std::span<const PlannedRating> plan) {
  RatingPlanCounts counts;
  for (const PlannedRating& planned : plan) {
    switch (planned.from) {
    case RatingSource::chosen: ++counts.chosen; break;
    case RatingSource::select: ++counts.fromSelects; break;
    case RatingSource::rejected: ++counts.leftAlone; break;
    }
  }
  return counts;
}

// Zeros are kept, not skipped; dropping one would shift every later rating onto the wrong file.
std::vector<std::int64_t> fileRatingsOf(std::span<const PlannedRating> plan) {
  std::vector<std::int64_t> ratings;
  ratings.reserve(plan.size());
  for (const PlannedRating& planned : plan)
    ratings.push_back(planned.rating);
  return ratings;
}

std::string selectRatingsConfirmationMessage(std::int64_t chosen, const RatingPlanCounts& counts) {
  std::string message;
  if (counts.fromSelects > 0)
    message = "Apply each select's own rating to " + std::to_string(counts.fromSelects) +
              " matched RAW files";
  if (counts.chosen > 0) {
    // With 4 files from selects and 2 chosen at 3 stars, this joins the shares as "4 matched RAW
    // files and 3 star rating to 2 matched RAW files".
    message += message.empty() ? "Apply " : " and ";
    message += std::to_string(chosen) + " star rating to " + std::to_string(counts.chosen) +
               " matched RAW files";
  }
  if (message.empty())
    message = "Apply no rating to the matched RAW files";
  message += "?";
  if (counts.leftAlone > 0)
    message += ' ' + std::to_string(counts.leftAlone) +
               " rejected in the selects will be left alone.";
  message += " Higher sidecar ratings will be kept.";
  return message;
}

} // namespace quillmere
