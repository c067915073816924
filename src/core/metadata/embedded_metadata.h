#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

/// The tags of a TIFF structure's first directory (IFD0) that speak of a
/// rating, as a TIFF picture or an EXIF block holds them.
struct RatingTags {
  /// Tag 0x4746 (Rating), 0 to 5 as Windows and exiftool write it.
  std::optional<std::int64_t> rating;
  /// Tag 0x4749 (RatingPercent), 0 to 100.
  std::optional<std::int64_t> ratingPercent;

  friend bool operator==(const RatingTags&, const RatingTags&) = default;
};

/// What one picture file holds where a rating can be: its XMP packet and the
/// rating tags of its EXIF. Either may be missing.
struct EmbeddedMetadata {
  std::optional<std::string> xmpPacket;
  RatingTags exif;
};

/// The largest XMP packet read. Rating-bearing packets are a few kilobytes;
/// darktable's edit history makes them grow to some hundreds.
inline constexpr std::size_t kMostXmpBytes = 4U << 20U;

} // namespace quillmere
