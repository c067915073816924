#pragma once

#include "core/platform/error.h"
#include "core/platform/file_url.h"

#include <cstdint>
#include <expected>

namespace quillmere {

/// The rating a select carries itself, in its own XMP or EXIF metadata: none,
/// one to five stars, or rejected. A plain value, cheap to copy.
class SelectRating {
public:
  /// No own rating.
  constexpr SelectRating() = default;

  [[nodiscard]] static constexpr SelectRating none() { return {}; }
  [[nodiscard]] static constexpr SelectRating rejected() { return SelectRating(kRejected); }
  /// \p stars from 1 to 5; none for anything else.
  [[nodiscard]] static constexpr SelectRating rated(std::int64_t stars) {
    return stars >= 1 && stars <= 5 ? SelectRating(static_cast<std::int8_t>(stars)) : none();
  }

  /// What a rating number found in a picture stands for: a whole 1 to 5 is
  /// that many stars, -1 is rejected; 0, fractions, other numbers, infinities
  /// and NaN are none.
  [[nodiscard]] static SelectRating fromNumber(double value);

  [[nodiscard]] constexpr bool isNone() const { return m_value == 0; }
  [[nodiscard]] constexpr bool isRejected() const { return m_value == kRejected; }
  [[nodiscard]] constexpr bool hasStars() const { return m_value > 0; }
  /// 1 to 5 when hasStars(), 0 otherwise.
  [[nodiscard]] constexpr std::int64_t stars() const { return hasStars() ? m_value : 0; }
  /// The number as XMP writes it: -1, 0 or 1 to 5.
  [[nodiscard]] constexpr std::int64_t value() const { return m_value; }

  friend constexpr bool operator==(SelectRating, SelectRating) = default;

private:
  static constexpr std::int8_t kRejected = -1;
  constexpr explicit SelectRating(std::int8_t value) : m_value(value) {}

  std::int8_t m_value = 0;
};

/// Reads the own rating of the select at \p location, a JPEG, TIFF, PNG or
/// HEIC picture recognised by its content, from its XMP (xmp:Rating) or,
/// when the XMP holds none, its EXIF (Rating, else RatingPercent). Only
/// metadata is read, within fixed size limits; image data never is.
/// Fails with the system's error when the file cannot be opened or read (a
/// folder is EISDIR, anything else that is not a regular file EINVAL), and
/// with the corrupt-file error when its content is damaged or is none of the
/// four formats; an XMP packet that is there but cannot be read is damage,
/// since the rating it holds would decide. Callers count a failure as no own
/// rating.
[[nodiscard]] std::expected<SelectRating, Error> readSelectRating(const FileURL& location);

} // namespace quillmere
