/*
 * Turns the EXIF rating tags into one rating, preferring the star number to the percentage.
 */
#include "core/metadata/exif_rating.h"

#include <array>

namespace quillmere {

namespace {

// The lowest percentage of each star count, one star first.
constexpr std::array<std::int64_t, 5> kLowestPercent = {1, 13, 38, 63, 88};
constexpr std::int64_t kHighestPercent = 100;

SelectRating ratingOfPercent(std::int64_t percent) {
  if (percent < kLowestPercent[0] || percent > kHighestPercent)
    return SelectRating::none();
  std::int64_t stars = 0;
  // Each threshold reached adds a star: 50 passes 1, 13 and 38, which makes three.
  for (const std::int64_t lowest : kLowestPercent)
    if (percent >= lowest)
      ++stars;
  return SelectRating::rated(stars);
}

} // namespace

SelectRating exifRating(const RatingTags& tags) {
  // A Rating tag decides even when its number is no valid rating; the percentage is not consulted
  // then.
  if (tags.rating)
    return SelectRating::fromNumber(static_cast<double>(*tags.rating));
  if (tags.ratingPercent)
    return ratingOfPercent(*tags.ratingPercent);
  return SelectRating::none();
}

} // namespace quillmere
