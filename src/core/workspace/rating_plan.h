#pragma once

#include "core/metadata/select_rating.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

/// Where the rating a RAW file is to get comes from.
enum class RatingSource : std::uint8_t {
  /// The stars chosen in the picker (or with --rating): none of its selects carries any.
  chosen,
  /// The highest own rating among its selects.
  select,
  /// One of its selects is rejected: the file is left alone.
  rejected,
};

/// The rating one RAW file is to get: 1 to 5, or 0 when it is left alone.
struct PlannedRating {
  std::int64_t rating = 0;
  RatingSource from = RatingSource::chosen;

  friend bool operator==(const PlannedRating&, const PlannedRating&) = default;
};

/// For each of \p rawCount RAW files, its rating: untouched when any of its
/// selects is rejected, else the highest own rating among them, else \p chosen.
/// \p rawOfSelect and \p selectRatings run in step, one entry per matched
/// select; a select beyond the end of \p selectRatings has none.
[[nodiscard]] std::vector<PlannedRating> planRatings(std::size_t rawCount,
                                                     std::span<const std::size_t> rawOfSelect,
                                                     std::span<const SelectRating> selectRatings,
                                                     std::int64_t chosen);

/// How many RAW files a plan gives their selects' rating, the chosen stars, or leaves alone.
struct RatingPlanCounts {
  std::int64_t fromSelects = 0;
  std::int64_t chosen = 0;
  std::int64_t leftAlone = 0;

  friend bool operator==(const RatingPlanCounts&, const RatingPlanCounts&) = default;
};

[[nodiscard]] RatingPlanCounts countPlan(std::span<const PlannedRating> plan);

/// The ratings of \p plan as a rating run takes them (0 for a file left alone).
[[nodiscard]] std::vector<std::int64_t> fileRatingsOf(std::span<const PlannedRating> plan);

/// The confirmation text when each select's own rating is used: what each
/// share of the files gets, the files left alone, and that higher sidecar
/// ratings stay. Shares of no file are not mentioned.
[[nodiscard]] std::string selectRatingsConfirmationMessage(std::int64_t chosen,
                                                           const RatingPlanCounts& counts);

} // namespace quillmere
