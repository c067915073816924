#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillmere::cli {

// File names on Linux are bytes and need not be UTF-8, while JSON text must
// be Unicode. Well-formed UTF-8 is written as it is; each byte that is not
// part of well-formed UTF-8 (always 0x80 to 0xFF) is written as the escape
// \uEFxx, that is U+EF00 + byte, a private-use code point (the range
// U+EF80..U+EFFF). A reader gets the original bytes back by turning those code
// points into single bytes; only a name that really holds such a private-use
// character would read back differently.

/// Appends \p bytes as a JSON string literal, quotes included. Cannot fail.
void appendJsonString(std::string& out, std::string_view bytes);

/// Appends a JSON array of strings, one per line, indented by \p indent spaces.
void appendJsonStringArray(std::string& out, std::span<const std::string_view> items, int indent);

} // namespace quillmere::cli
