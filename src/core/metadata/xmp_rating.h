#pragma once

#include "core/metadata/select_rating.h"
#include "core/platform/error.h"

#include <expected>
#include <optional>
#include <string_view>

namespace quillmere {

/// The rating an XMP packet gives: the first xmp:Rating, attribute or
/// element, in document order, whose value reads as a number (the syntax of
/// the sidecars' ratings), mapped by SelectRating::fromNumber; none when the
/// packet holds no such rating, and at once when the name Rating appears
/// nowhere in it. Otherwise fails with the corrupt-file error when the packet
/// is not well-formed XML (NUL padding at its end is allowed) or has a
/// document type declaration: the rating that would decide is unknown.
[[nodiscard]] std::expected<std::optional<SelectRating>, Error> xmpRating(std::string_view packet);

} // namespace quillmere
