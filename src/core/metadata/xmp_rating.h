#pragma once

#include "core/metadata/select_rating.h"

#include <optional>
#include <string_view>

namespace quillmere {

/// The rating an XMP packet gives: the first xmp:Rating, attribute or
/// element, in document order, whose value reads as a number (the syntax of
/// the sidecars' ratings), mapped by SelectRating::fromNumber. None when the
/// packet holds no such rating or is not well-formed XML (NUL padding at its
/// end is allowed); a document type declaration makes it unreadable too.
[[nodiscard]] std::optional<SelectRating> xmpRating(std::string_view packet);

} // namespace quillmere
