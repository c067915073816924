#pragma once

#include "core/matching/match_result.h"
#include "core/platform/file_url.h"
#include "core/sidecar/rating_run.h"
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

  /// True exactly when both folders are set.
  [[nodiscard]] bool canMatch() const { return m_selectsFolder && m_rawFolder; }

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
  /// Values outside 1–5 are ignored, so the rating always stays valid.
  void chooseRating(std::int64_t stars);
  /// Raises the apply confirmation; nothing else changes.
  void requestApply();
  /// Lowers the apply confirmation, whichever of its buttons closed it.
  void closeApplyConfirmation();
  /// The rating run of selectedRating over matchedRAWs, to be run wherever the
  /// caller likes. Changes nothing itself; see RatingRun for how long it may run.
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
  std::int64_t m_selectedRating = 1;
  bool m_showApplyConfirmation = false;
  bool m_showResultAlert = false;
  std::string m_resultMessage;
};

/// The confirmation text for \p rating and \p fileCount files (the plural stays for one).
[[nodiscard]] std::string applyConfirmationMessage(std::int64_t rating, std::int64_t fileCount);

} // namespace quillmere
