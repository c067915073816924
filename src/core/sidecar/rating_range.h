#pragma once

#include <cstdint>
#include <string_view>

namespace quillmere {

// The one home of the ratings that can be written and of the text that says so.

/// The fewest stars a rating can have.
inline constexpr std::int64_t kLowestRating = 1;
/// The most stars a rating can have.
inline constexpr std::int64_t kHighestRating = 5;

/// What a person is told about a rating outside kLowestRating to kHighestRating.
inline constexpr std::string_view kRatingRangeMessage = "Choose a rating from 1 to 5.";

/// True for the ratings that can be written: 1 to 5.
[[nodiscard]] constexpr bool isValidRating(std::int64_t rating) {
  return rating >= kLowestRating && rating <= kHighestRating;
}

} // namespace quillmere
