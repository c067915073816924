/*
 * Reads a rating out of text found in a sidecar. The text is trimmed by whole code points from
 * both ends, because several of the spaces to drop take two or three bytes in UTF-8. What is left
 * has to be consumed entirely by strtod_l, under a fixed locale, to count as a number.
 */
#include "core/sidecar/rating_value.h"

#include <cstdlib>
#include <locale.h>
#include <string>
#include <utility>

namespace quillmere {

namespace {

[[nodiscard]] bool isTrimmedCodePoint(char32_t c) {
  switch (c) {
  case U'\t':
  case U'\n':
  case U'\v':
  case U'\f':
  case U'\r':
  case U' ':
  case U'\u0085':
  case U'\u00A0':
  case U'\u1680':
  case U'\u202F':
  case U'\u205F':
  case U'\u3000':
  case U'\u2028':
  case U'\u2029':
    return true;
  default:
    return c >= U'\u2000' && c <= U'\u200A';
  }
}

[[nodiscard]] bool isContinuationByte(unsigned char byte) {
  return (byte & 0xC0U) == 0x80U;
}

// Decodes the UTF-8 sequence at the start of \p text; the text comes from the
// XML parser, so it is valid UTF-8. Returns the code point and its length.
[[nodiscard]] std::pair<char32_t, std::size_t> decodeFirst(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  char32_t codePoint = lead;
  if (lead >= 0xF0U) {
    length = 4;
    codePoint = lead & 0x07U;
  } else if (lead >= 0xE0U) {
    length = 3;
    codePoint = lead & 0x0FU;
  } else if (lead >= 0xC0U) {
    length = 2;
    codePoint = lead & 0x1FU;
  }
  // A sequence cut short yields its lead byte, at least 0xC0, which is no trimmed character, so
  // trimming stops there.
  if (length > text.size()) {
    return {lead, 1};
  }
  // Each further byte adds six bits: C2 A0 starts as 2, and (2 << 6) | 0x20 gives U+00A0.
  for (std::size_t i = 1; i < length; ++i) {
    codePoint = (codePoint << 6U) | (static_cast<unsigned char>(text[i]) & 0x3FU);
  }
  return {codePoint, length};
}

// Created once and kept, so that the decimal separator is a point whatever locale the process has
// set. Null if newlocale fails.
[[nodiscard]] locale_t posixLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

} // namespace

std::string_view trimRatingWhitespace(std::string_view text) {
  while (!text.empty()) {
    const auto [codePoint, length] = decodeFirst(text);
    if (!isTrimmedCodePoint(codePoint)) {
      break;
    }
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // Step back from the last byte to the lead byte of the last character.
    std::size_t start = text.size() - 1;
    while (start > 0 && isContinuationByte(static_cast<unsigned char>(text[start]))) {
      --start;
    }
    if (!isTrimmedCodePoint(decodeFirst(text.substr(start)).first)) {
      break;
    }
    text.remove_suffix(text.size() - start);
  }
  return text;
}

std::optional<double> readRatingValue(std::string_view text) {
  // strtod_l needs a terminated string, which a view does not promise.
  const std::string number(trimRatingWhitespace(text));
  if (number.empty()) {
    return std::nullopt;
  }
  const locale_t locale = posixLocale();
  if (locale == static_cast<locale_t>(nullptr)) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = strtod_l(number.c_str(), &end, locale);
  // "5 stars" stops after the 5 and is refused.
  if (end != number.c_str() + number.size()) {
    return std::nullopt;
  }
  return value;
}

} // namespace quillmere
