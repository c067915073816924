#pragma once

#include "core/matching/match_result.h"
#include "core/platform/file_url.h"
#include "core/sidecar/rating_run.h"
#include "core/workspace/rating_plan.h"
#include "core/sidecar/rating_undo.h"
#include "core/workspace/runs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

/// The whole working state of one window. Its fields change only through the
/// operations below, in the window and on the command line alike; a match and
/// a rating run each take two steps, begun here, run anywhere, and stored or
/// reported back here. No operation fails.
class Workspace {
public:
  [[nodiscard]] const std::optional<FileURL>& selectsFolder() const { return m_selectsFolder; }
  [[nodiscard]] const std::optional<FileURL>& rawFolder() const { return m_rawFolder; }
  [[nodiscard]] std::int64_t matchedCount() const { return m_matchedCount; }
  [[nodiscard]] std::int64_t notFoundCount() const { return m_notFoundCount; }
  [[nodiscard]] bool hasMatched() const { return m_hasMatched; }
  [[nodiscard]] const std::vector<std::string>& unmatchedFiles() const { return m_unmatchedFiles; }
  [[nodiscard]] const std::vector<FileURL>& matchedRAWs() const { return m_matchedRAWs; }
  [[nodiscard]] std::int64_t selectedRating() const { return m_selectedRating; }
  [[nodiscard]] bool showApplyConfirmation() const { return m_showApplyConfirmation; }
  [[nodiscard]] bool showResultAlert() const { return m_showResultAlert; }
  [[nodiscard]] const std::string& resultMessage() const { return m_resultMessage; }
  /// Every select that found exactly one RAW file, in name order.
  [[nodiscard]] const std::vector<FileURL>& matchedSelects() const { return m_matchedSelects; }
  /// For each matched select, the place in matchedRAWs of its RAW file.
  [[nodiscard]] const std::vector<std::size_t>& rawOfMatchedSelect() const {
    return m_rawOfMatchedSelect;
  }
  /// The own rating of each matched select; empty unless the match read them.
  [[nodiscard]] const std::vector<SelectRating>& selectRatings() const { return m_selectRatings; }
  /// The user's choice to give each RAW file its selects' own rating; off at first.
  [[nodiscard]] bool useSelectRatings() const { return m_useSelectRatings; }

  /// True exactly when both folders are set.
  [[nodiscard]] bool canMatch() const { return m_selectsFolder && m_rawFolder; }
  /// True when at least one matched select carries its own rating (stars or
  /// rejected): only then is the choice to use them offered.
  [[nodiscard]] bool hasSelectRatings() const;
  /// True when the next rating run gives each RAW file its selects' own rating:
  /// the choice is on and offered.
  [[nodiscard]] bool appliesSelectRatings() const {
    return m_useSelectRatings && hasSelectRatings();
  }
  /// What each matched RAW file gets from the next rating run, in list order.
  [[nodiscard]] std::vector<PlannedRating> plannedRatings() const;

  /// Stores the folder and clears the match result; rating and dialogs stay.
  void chooseSelectsFolder(FileURL folder);
  /// Stores the folder and clears the match result; rating and dialogs stay.
  void chooseRawFolder(FileURL folder);
  /// The match of the two folders, to be run wherever the caller likes; nothing
  /// until both folders are set. Changes nothing itself.
  [[nodiscard]] std::optional<MatchRun> beginMatch() const;
  /// Stores the result of a match begun here and sets hasMatched; rating,
  /// dialogs and message stay.
  void storeMatchResult(MatchResult result);
  /// storeMatchResult, keeping the own ratings of the matched selects too.
  void storeMatchResult(RatedMatch result);
  /// Turns the choice to use each select's own rating on or off; it survives
  /// folder changes and matches, as the chosen rating does.
  void chooseUseSelectRatings(bool use);
  /// Values outside 1–5 are ignored, so the rating always stays valid.
  void chooseRating(std::int64_t stars);
  /// Raises the apply confirmation; nothing else changes.
  void requestApply();
  /// Lowers the apply confirmation, whichever of its buttons closed it.
  void closeApplyConfirmation();
  /// The rating run of selectedRating over matchedRAWs (each file's planned
  /// rating when appliesSelectRatings), to be run wherever the caller likes. Changes nothing itself; see RatingRun for how long it may run.
  [[nodiscard]] RatingRun beginRating() const;
  /// The preview of the run beginRating would hand out: the same rating and
  /// files, and nothing written. Changes nothing itself.
  [[nodiscard]] RatingPreviewRun beginRatingPreview() const;
  /// The end of a rating run begun here: sets resultMessage to the summary of
  /// \p result and raises the result alert; nothing else changes.
  void reportRatingRun(const RatingRunResult& result);
  /// The end of an undo of a rating run: sets resultMessage to its summary
  /// (ratingUndoSummary) and shows the result alert, as a run does.
  void reportRatingUndo(const RatingUndoResult& result);
  /// Lowers the result alert; its message stays.
  void closeResultAlert();

  friend bool operator==(const Workspace&, const Workspace&) = default;

private:
  void clearMatchResult();

  std::optional<FileURL> m_selectsFolder;
  std::optional<FileURL> m_rawFolder;
  std::int64_t m_matchedCount = 0;
  std::int64_t m_notFoundCount = 0;
  bool m_hasMatched = false;
  std::vector<std::string> m_unmatchedFiles;
  std::vector<FileURL> m_matchedRAWs;
  std::vector<FileURL> m_matchedSelects;
  std::vector<std::size_t> m_rawOfMatchedSelect;
  std::vector<SelectRating> m_selectRatings;
  bool m_useSelectRatings = false;
  std::int64_t m_selectedRating = 1;
  bool m_showApplyConfirmation = false;
  bool m_showResultAlert = false;
  std::string m_resultMessage;
};

/// The confirmation text for \p rating and \p fileCount files (the plural stays for one).
[[nodiscard]] std::string applyConfirmationMessage(std::int64_t rating, std::int64_t fileCount);

/// The confirmation text for the next run of \p workspace: the usual one, or,
/// when it applies the selects' own ratings, what each share of the files gets.
[[nodiscard]] std::string applyConfirmationMessage(const Workspace& workspace);

} // namespace quillmere
