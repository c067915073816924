#pragma once

#include "core/platform/error.h"
#include "core/platform/file_url.h"
#include "core/sidecar/write_ratings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace quillmere {

/// One RAW file whose rating could not be written.
struct RatingFailure {
  FileURL rawFile;
  /// The sidecar that failed: NAME.xmp, or the NAME.EXT.xmp another program keeps.
  FileURL sidecar;
  Error error;

  friend bool operator==(const RatingFailure&, const RatingFailure&) = default;
};

/// The tallies of one rating run.
struct RatingRunResult {
  /// Files at least one of whose sidecars was written.
  std::int64_t rated = 0;
  /// Files none of whose sidecars needed writing: each held a rating at least as high.
  std::int64_t alreadyRated = 0;
  /// Every failure, in list order.
  std::vector<RatingFailure> failures;
  /// Files left untouched because the run was stopped before reaching them.
  std::int64_t notRated = 0;
  /// Files left untouched because the run was told to leave them alone (their
  /// selects were rejected).
  std::int64_t leftAlone = 0;

  friend bool operator==(const RatingRunResult&, const RatingRunResult&) = default;
};

/// Told after each committed batch how many of \p total files are done.
using RatingProgress = std::function<void(std::size_t done, std::size_t total)>;

/// Writes \p rating for every file of \p rawFiles in list order. A failure is
/// recorded and the run goes on; the run itself never fails. Once
/// \p control's stop is requested, the batch in flight is finished and the
/// files after it are counted as notRated. \p progress, when given, takes the
/// place of control's onBatchCommitted.
[[nodiscard]] RatingRunResult rateFiles(std::int64_t rating, std::span<const FileURL> rawFiles,
                                        const RatingProgress& progress = {},
                                        RatingRunControl control = {});

/// "<file name> — <message>": the RAW file named without its folder. A
/// failing sidecar other than NAME.xmp is named before the message
/// ("DSC_0001.NEF — DSC_0001.NEF.xmp: <message>"), unless the message names
/// it already, as the file layer's do.
[[nodiscard]] std::string failureLine(const RatingFailure& failure);

/// The result alert's text: the two counts, then, if any failed, the full
/// number of failures and the first five failure lines, then, if the run was
/// stopped, how many files it did not reach, then, if any were, how many
/// were left alone.
[[nodiscard]] std::string ratingSummary(const RatingRunResult& result);

} // namespace quillmere
