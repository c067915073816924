#include "core/xml/rating_value.h"

#include "core/text/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quillmere {

namespace {

// The longest UTF-8 sequence. Decoding backwards from a window this long keeps
// ICU's 32-bit indices in range whatever the length of the text.
constexpr std::size_t kLongestSequence = 4;

// The Unicode White_Space property: the space separators, tab, line feed,
// vertical tab, form feed, carriage return, U+0085, U+2028 and U+2029. The
// text comes from the XML parser, so it is well-formed UTF-8; a sequence that
// is not (negative) would end the trimming.
[[nodiscard]] bool isRatingWhiteSpace(UChar32 c) {
  return c >= 0 && u_isUWhiteSpace(c) != 0;
}

// \p text without white space at either end.
[[nodiscard]] std::string_view trimmedRatingText(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!isRatingWhiteSpace(nextCodePoint(text, next))) {
      break;
    }
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    const auto window = static_cast<int32_t>(std::min(end - start, kLongestSequence));
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data() + end) - window;
    int32_t offset = window;
    UChar32 c = 0;
    U8_PREV(bytes, 0, offset, c);
    if (!isRatingWhiteSpace(c)) {
      break;
    }
    end -= static_cast<std::size_t>(window - offset);
  }
  return text.substr(start, end - start);
}

[[nodiscard]] locale_t posixLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

} // namespace

std::optional<double> readRatingValue(std::string_view text) {
  const std::string number(trimmedRatingText(text));
  if (number.empty()) {
    return std::nullopt;
  }
  const locale_t locale = posixLocale();
  if (locale == static_cast<locale_t>(nullptr)) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = strtod_l(number.c_str(), &end, locale);
  if (end != number.c_str() + number.size()) {
    return std::nullopt;
  }
  return value;
}

} // namespace quillmere
