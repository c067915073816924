#include "core/workspace/apply_rating.h"

namespace quillmere {

void applyRating(Workspace& workspace, const RatingProgress& progress) {
  const RatingRunResult result =
      rateFiles(workspace.selectedRating, workspace.matchedRAWs, progress);
  workspace.resultMessage = ratingSummary(result);
  workspace.showResultAlert = true;
}

std::string applyConfirmationMessage(std::int64_t rating, std::int64_t fileCount) {
  return "Apply " + std::to_string(rating) + " star rating to " + std::to_string(fileCount) +
         " matched RAW files? Higher sidecar ratings will be kept.";
}

} // namespace quillmere
