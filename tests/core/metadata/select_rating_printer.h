#pragma once

#include "core/metadata/select_rating.h"

#include <ostream>

namespace quillmere {

/// How GoogleTest shows a rating in a failure.
inline void PrintTo(SelectRating rating, std::ostream* out) {
  if (rating.isRejected())
    *out << "rejected";
  else if (rating.hasStars())
    *out << rating.stars() << " stars";
  else
    *out << "none";
}

} // namespace quillmere
