/*
 * Runs a rating and leaves its summary in the workspace; a run made elsewhere joins at the
 * reporting half.
 */
#include "core/workspace/apply_rating.h"

namespace quillmere {

void applyRating(Workspace& workspace, const RatingProgress& progress) {
  // The run has returned before the workspace changes, so the alert never precedes its summary.
  reportRatingRun(workspace, rateFiles(workspace.selectedRating, workspace.matchedRAWs, progress));
}

void reportRatingRun(Workspace& workspace, const RatingRunResult& result) {
  workspace.resultMessage = ratingSummary(result);
  workspace.showResultAlert = true;
}

std::string applyConfirmationMessage(std::int64_t rating, std::int64_t fileCount) {
  return "Apply " + std::to_string(rating) + " star rating to " + std::to_string(fileCount) +
         " matched RAW files? Higher sidecar ratings will be kept.";
}

} // namespace quillmere
