// TEMPORARY STUB of the window branch, dropped at merge with the sidecar branch.
#include "sidecar/apply_rating.h"

namespace quillmere {

void applyRating(Workspace& workspace) {
  workspace.resultMessage = "0 rated. 0 already rated this high or higher.";
  workspace.showResultAlert = true;
}

std::string applyConfirmationMessage(std::int64_t rating, std::int64_t count) {
  return "Apply " + std::to_string(rating) + " star rating to " + std::to_string(count) +
         " matched RAW files? Higher sidecar ratings will be kept.";
}

} // namespace quillmere
