#pragma once

#include "core/metadata/embedded_metadata.h"
#include "core/metadata/select_rating.h"

namespace quillmere {

/// The rating EXIF tags give. Rating (0x4746) decides when present: 1 to 5 are
/// stars, -1 (in a signed tag) is rejected, anything else none. Without it,
/// RatingPercent (0x4749) is read the way Windows shows it: 1-12 one star,
/// 13-37 two, 38-62 three, 63-87 four, 88-100 five; 0 and anything else none.
[[nodiscard]] SelectRating exifRating(const RatingTags& tags);

} // namespace quillmere
