#pragma once

#include "core/matching/match_result.h"
#include "core/platform/file_url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

/// The whole working state of one window. Fields change only through the
/// operations below, the rating run, and the two dialogs resetting their flags.
struct Workspace {
  std::optional<FileURL> selectsFolder;
  std::optional<FileURL> rawFolder;
  std::int64_t matchedCount = 0;
  std::int64_t notFoundCount = 0;
  bool hasMatched = false;
  std::vector<std::string> unmatchedFiles;
  std::vector<FileURL> matchedRAWs;
  std::int64_t selectedRating = 1;
  bool showApplyConfirmation = false;
  bool showResultAlert = false;
  std::string resultMessage;

  /// True exactly when both folders are set.
  [[nodiscard]] bool canMatch() const { return selectsFolder && rawFolder; }

  /// Stores the folder and clears the match result; rating and dialogs stay.
  void chooseSelectsFolder(FileURL folder);
  /// Stores the folder and clears the match result; rating and dialogs stay.
  void chooseRawFolder(FileURL folder);
  /// Does nothing unless both folders are set; otherwise matches and stores the result.
  void runMatch();
  /// The second half of runMatch, for a match run elsewhere (off the window's
  /// thread) over the two folders: stores \p result and sets hasMatched.
  void storeMatchResult(MatchResult result);
  /// Values outside 1–5 are ignored, so the rating always stays valid.
  void chooseRating(std::int64_t stars);
  /// Raises the apply confirmation; nothing else changes.
  void requestApply();

  friend bool operator==(const Workspace&, const Workspace&) = default;

private:
  void clearMatchResult();
};

} // namespace quillmere
