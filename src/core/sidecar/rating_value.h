#pragma once

#include <optional>
#include <string_view>

namespace quillmere {

/// Reads an existing rating: \p text (UTF-8) without the white space and line
/// breaks at its ends must be exactly one number in the syntax of strtod under
/// the POSIX locale (decimal, hexadecimal, inf, infinity, nan). None otherwise,
/// including for an empty text.
[[nodiscard]] std::optional<double> readRatingValue(std::string_view text);

/// \p text without the Unicode space separators, tab, line feed, vertical tab,
/// form feed, carriage return, U+0085, U+2028 and U+2029 at either end.
[[nodiscard]] std::string_view trimRatingWhitespace(std::string_view text);

} // namespace quillmere
