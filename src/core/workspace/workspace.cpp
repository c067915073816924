#include "core/workspace/workspace.h"

#include "core/matching/match_selects.h"
#include "core/sidecar/rating_range.h"

namespace quillmere {

void Workspace::clearMatchResult() {
  matchedCount = 0;
  notFoundCount = 0;
  hasMatched = false;
  unmatchedFiles.clear();
  matchedRAWs.clear();
}

void Workspace::chooseSelectsFolder(FileURL folder) {
  selectsFolder = std::move(folder);
  clearMatchResult();
}

void Workspace::chooseRawFolder(FileURL folder) {
  rawFolder = std::move(folder);
  clearMatchResult();
}

void Workspace::runMatch() {
  if (!selectsFolder || !rawFolder)
    return;
  storeMatchResult(matchSelects(*selectsFolder, *rawFolder));
}

void Workspace::storeMatchResult(MatchResult result) {
  matchedCount = result.matchedCount;
  notFoundCount = result.notFoundCount;
  unmatchedFiles = std::move(result.unmatchedFiles);
  matchedRAWs = std::move(result.matchedRAWs);
  hasMatched = true;
}

void Workspace::chooseRating(std::int64_t stars) {
  if (!isValidRating(stars))
    return;
  selectedRating = stars;
}

void Workspace::requestApply() { showApplyConfirmation = true; }

} // namespace quillmere
