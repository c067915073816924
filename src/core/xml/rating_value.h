#pragma once

#include <optional>
#include <string_view>

namespace quillmere {

/// Reads an existing rating: \p text (UTF-8) without the white space and line
/// breaks at its ends (the Unicode White_Space property) must be exactly one
/// number in the syntax of strtod under the POSIX locale (decimal, hexadecimal,
/// inf, infinity, nan). None otherwise, including for an empty text.
[[nodiscard]] std::optional<double> readRatingValue(std::string_view text);

} // namespace quillmere
