#pragma once

#include "core/matching/match_result.h"
#include "core/metadata/select_rating.h"
#include "core/platform/file_url.h"
#include "core/platform/walk_control.h"
#include "core/sidecar/rating_preview.h"
#include "core/sidecar/rating_run.h"
#include "core/sidecar/sidecar_change.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace quillmere {

/// A match with the own ratings of its matched selects: one per entry of
/// match.matchedSelects, none where a select could not be read.
struct RatedMatch {
  MatchResult match;
  std::vector<SelectRating> selectRatings;

  friend bool operator==(const RatedMatch&, const RatedMatch&) = default;
};

/// One match as Workspace::beginMatch hands it out: the two folders, walked
/// wherever the caller runs it (the window on a thread of its own, the command
/// line where it stands). Its result goes back through Workspace::storeMatchResult.
struct MatchRun {
  FileURL selectsFolder;
  FileURL rawFolder;

  /// Lists both folders afresh. Nothing when \p control's stop token stopped
  /// the walk before the result was complete; a folder that cannot be listed
  /// is no failure (see matchSelects).
  [[nodiscard]] std::optional<MatchResult> run(const WalkControl& control = {}) const;

  /// run, then the own rating of every matched select, read on several
  /// threads. Nothing when \p control's stop token stopped the walk.
  [[nodiscard]] std::optional<RatedMatch>
  runReadingSelectRatings(const WalkControl& control = {}) const;
};

/// One rating run as Workspace::beginRating hands it out; its result goes back
/// through Workspace::reportRatingRun. The list is the workspace's own, read in
/// place: the workspace must stay, with its match result unchanged, until the
/// run has returned.
struct RatingRun {
  std::int64_t rating = 1;
  std::span<const FileURL> rawFiles;
  /// Empty, or one rating per file taking the place of rating: 0 leaves that
  /// file alone (see RatingRunControl::fileRatings).
  std::vector<std::int64_t> fileRatings;
  /// The folder the files were matched in: links lead no writes out of it.
  std::optional<FileURL> rawFolder = std::nullopt;
  /// Told what each batch is about to change, when set (see RatingRunControl).
  SidecarChangeRecorder recordChanges;

  /// Writes the rating for every file in list order; a failure becomes part of
  /// the result and the run goes on (see rateFiles).
  [[nodiscard]] RatingRunResult run(const RatingProgress& progress = {},
                                    std::stop_token stop = {}) const;
};

/// The preview of the rating run that Workspace::beginRating would hand out,
/// as Workspace::beginRatingPreview hands it out; it writes nothing, and the
/// same lifetime rule as RatingRun holds.
struct RatingPreviewRun {
  std::int64_t rating = 1;
  std::span<const FileURL> rawFiles;

  /// What the run would do to each sidecar, and its tallies (see previewRatings).
  [[nodiscard]] RatingPreview run(const std::stop_token& stop = {}) const;
};

} // namespace quillmere
