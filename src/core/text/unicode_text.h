#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Unicode text rules for file names, with ICU behind them.
//
// Linux names are bytes, not text. Every function here splits its input into
// maximal runs of well-formed UTF-8 and the bytes in between that are not:
// well-formed runs get the Unicode rules, other bytes are kept verbatim, in
// place. Two names that differ in such a byte therefore never share a key,
// nothing is dropped, and the output of a well-formed name is well-formed.
// Names in ASCII take a fast path that gives the same answers without ICU.

/// True when every byte is below 0x80.
[[nodiscard]] bool isAscii(std::string_view text);

/// \p c lower-cased when it is an ASCII capital letter; any other byte as it is.
[[nodiscard]] constexpr char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Full lower-case mapping of the root locale, independent of the user's
/// locale (İ becomes i followed by U+0307, ẞ becomes ß), code point by code
/// point: no rule looks at the context, so Σ is σ even at a word's end.
/// Cannot fail.
[[nodiscard]] std::string lowercased(std::string_view text);

/// Canonical composition (NFC). Cannot fail.
[[nodiscard]] std::string nfcNormalized(std::string_view text);

/// lowercased, then NFC: the form in which names are compared as keys.
[[nodiscard]] std::string lowercasedNFC(std::string_view text);

/// Decodes the code point that starts at \p offset and advances \p offset past
/// it. A byte that does not start well-formed UTF-8 yields -1 and advances by
/// the ill-formed sequence's length.
[[nodiscard]] int nextCodePoint(std::string_view text, std::size_t& offset);

/// The bytes whose plain byte order is the name order: code-point order of the
/// NFC forms, case-sensitive, locale-free. Bytes that are not UTF-8 are kept
/// verbatim and compare by their value, which places them among the
/// multi-byte characters in a fixed order.
[[nodiscard]] std::string nameOrderKey(std::string_view name);

} // namespace quillmere
