/*
 * Turns a file name into the key it is matched by, cutting the extension before folding case and
 * normalizing, and decides at which code points a key may be cut. ASCII is settled by a switch,
 * the rest by ICU's general category.
 */
#include "core/matching/name_key.h"

#include "core/text/unicode_text.h"

#include <unicode/uchar.h>

namespace quillmere {

namespace {

bool isAsciiSeparator(int c) {
  switch (c) {
  case '.':
  case '_':
  case '-':
  case '(':
  case '[':
  case ' ':
    return true;
  default:
    return c >= 0x09 && c <= 0x0D;
  }
}

bool isWhiteSpaceCategory(int codePoint) {
  const auto category = u_charType(codePoint);
  return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR ||
         category == U_PARAGRAPH_SEPARATOR;
}

} // namespace

bool KeySeparatorSet::contains(int codePoint) const {
  if (codePoint < 0)
    return false;
  if (codePoint < 0x80)
    return isAsciiSeparator(codePoint);
  // U+0085 is a control character by category, so the category test alone would miss it.
  return codePoint == 0x85 || isWhiteSpaceCategory(codePoint);
}

std::string nameKeyOfName(std::string_view name) {
  return lowercasedNFC(baseNameOfName(name));
}

std::string nameKey(const FileURL& url) {
  return nameKeyOfName(url.lastPathComponent());
}

} // namespace quillmere
