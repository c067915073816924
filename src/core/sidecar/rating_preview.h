#pragma once

#include "core/platform/error.h"
#include "core/platform/file_url.h"
#include "core/sidecar/rating_run.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace quillmere {

/// What a rating run would do to one sidecar.
struct SidecarPlan {
  enum class Action {
    /// No sidecar exists: a new one would be written.
    Create,
    /// The sidecar's rating would be raised.
    Raise,
    /// The sidecar already holds a rating at least as high.
    Keep,
    /// The sidecar could not be written; error says why.
    Fail,
  };

  FileURL rawFile;
  FileURL sidecar;
  Action action = Action::Create;
  /// The highest rating the sidecar holds now; none when it holds none (or
  /// does not exist, or cannot be read).
  std::optional<double> from;
  /// The rating it would hold afterwards.
  std::int64_t to = 0;
  std::optional<Error> error;
};

/// A run's plan: each sidecar of each RAW file in list order, and the tallies
/// the run would report.
struct RatingPreview {
  std::vector<SidecarPlan> plan;
  RatingRunResult result;
};

/// What rateFiles would do with \p rating for \p rawFiles, read from the files
/// as they are and writing nothing at all (no sidecar, no temporary, no clean-up).
/// A sidecar that an earlier file of the list would write counts as holding
/// \p rating by then, as it would in the run. A NAME.EXT.xmp that does not
/// exist is no part of the plan. Once \p stop is requested the files not yet
/// looked at are counted as notRated.
[[nodiscard]] RatingPreview previewRatings(std::int64_t rating, std::span<const FileURL> rawFiles,
                                           std::stop_token stop = {});

} // namespace quillmere
