/*
 * Carries out the state changes of a window and derives the next match or rating run from them.
 * Folders lead to a match run, whose stored result feeds the plan, the confirmation text and the
 * rating run. Choosing a folder drops the match result, because its lists belong to the previous
 * pair of folders.
 */
#include "core/workspace/workspace.h"

#include "core/sidecar/rating_range.h"

#include <algorithm>

namespace quillmere {

// The rating choices are left alone. With m_selectRatings empty, appliesSelectRatings turns false
// even while the user's choice stays on.
void Workspace::clearMatchResult() {
  m_matchedCount = 0;
  m_notFoundCount = 0;
  m_hasMatched = false;
  m_unmatchedFiles.clear();
  m_matchedRAWs.clear();
  m_matchedSelects.clear();
  m_rawOfMatchedSelect.clear();
  m_selectRatings.clear();
}

void Workspace::chooseSelectsFolder(FileURL folder) {
  m_selectsFolder = std::move(folder);
  clearMatchResult();
}

void Workspace::chooseRawFolder(FileURL folder) {
  m_rawFolder = std::move(folder);
  clearMatchResult();
}

std::optional<MatchRun> Workspace::beginMatch() const {
  // Both optionals are dereferenced below, so this test has to come first.
  if (!canMatch())
    return std::nullopt;
  return MatchRun{.selectsFolder = *m_selectsFolder, .rawFolder = *m_rawFolder};
}

void Workspace::storeMatchResult(MatchResult result) {
  m_matchedCount = result.matchedCount;
  m_notFoundCount = result.notFoundCount;
  m_unmatchedFiles = std::move(result.unmatchedFiles);
  m_matchedRAWs = std::move(result.matchedRAWs);
  m_matchedSelects = std::move(result.matchedSelects);
  m_rawOfMatchedSelect = std::move(result.rawOfMatchedSelect);
  // A plain match brings no own ratings, and those of an earlier match would be paired with the
  // wrong selects.
  m_selectRatings.clear();
  m_hasMatched = true;
}

void Workspace::storeMatchResult(RatedMatch result) {
  // The plain overload empties m_selectRatings, so the new ratings may only be stored after it.
  storeMatchResult(std::move(result.match));
  m_selectRatings = std::move(result.selectRatings);
}

void Workspace::chooseUseSelectRatings(bool use) { m_useSelectRatings = use; }

bool Workspace::hasSelectRatings() const {
  return std::ranges::any_of(m_selectRatings,
                             [](SelectRating rating) { return !rating.isNone(); });
}

std::vector<PlannedRating> Workspace::plannedRatings() const {
  // This also covers a choice that is on while no matched select has a rating: the plan then rests
  // on the chosen rating alone.
  if (!appliesSelectRatings())
    return planRatings(m_matchedRAWs.size(), {}, {}, m_selectedRating);
  return planRatings(m_matchedRAWs.size(), m_rawOfMatchedSelect, m_selectRatings,
                     m_selectedRating);
}

void Workspace::chooseRating(std::int64_t stars) {
  // A rejected value keeps the earlier choice: after 4, a call with 9 leaves 4.
  if (!isValidRating(stars))
    return;
  m_selectedRating = stars;
}

void Workspace::requestApply() { m_showApplyConfirmation = true; }

void Workspace::closeApplyConfirmation() { m_showApplyConfirmation = false; }

RatingRun Workspace::beginRating() const {
  RatingRun run{.rating = m_selectedRating,
                .rawFiles = m_matchedRAWs,
                .fileRatings = {},
                .rawFolder = m_rawFolder,
                .recordChanges = {}};
  // fileRatings stays empty when the one rating goes to the whole list.
  if (appliesSelectRatings())
    run.fileRatings = fileRatingsOf(plannedRatings());
  return run;
}

RatingPreviewRun Workspace::beginRatingPreview() const {
  return RatingPreviewRun{.rating = m_selectedRating, .rawFiles = m_matchedRAWs};
}

void Workspace::reportRatingRun(const RatingRunResult& result) {
  m_resultMessage = ratingSummary(result);
  m_showResultAlert = true;
}

void Workspace::reportRatingUndo(const RatingUndoResult& result) {
  m_resultMessage = ratingUndoSummary(result);
  m_showResultAlert = true;
}

void Workspace::closeResultAlert() { m_showResultAlert = false; }

std::string applyConfirmationMessage(std::int64_t rating, std::int64_t fileCount) {
  return "Apply " + std::to_string(rating) + " star rating to " + std::to_string(fileCount) +
         " matched RAW files? Higher sidecar ratings will be kept.";
}

std::string applyConfirmationMessage(const Workspace& workspace) {
  // The same test decides in beginRating, so the text describes the run that would start now.
  if (!workspace.appliesSelectRatings())
    return applyConfirmationMessage(workspace.selectedRating(),
                                    static_cast<std::int64_t>(workspace.matchedRAWs().size()));
  return selectRatingsConfirmationMessage(workspace.selectedRating(),
                                          countPlan(workspace.plannedRatings()));
}

} // namespace quillmere
