/*
 * Builds JSON string literals and arrays by appending to a caller's string, keeping even names
 * that are not UTF-8 recoverable. appendJsonString walks the bytes with nextCodePoint: well-formed
 * sequences go through appendCodePoint, and the bytes of a malformed one are escaped one by one.
 */
#include "cli/json_writer.h"

#include "core/text/unicode_text.h"

#include <array>
#include <cstddef>

namespace quillmere::cli {

namespace {

constexpr std::array<char, 16> kHexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

void appendUnicodeEscape(std::string& out, unsigned value) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += kHexDigits[(value >> shift) & 0xFu];
}

constexpr unsigned kForeignBytePlane = 0xEF00;

void appendCodePoint(std::string& out, std::string_view bytes) {
  const unsigned char first = static_cast<unsigned char>(bytes.front());
  // Anything beyond ASCII is copied as it is, since JSON needs escapes only for the quote, the
  // backslash and control characters below 0x20.
  if (bytes.size() > 1 || first >= 0x80) {
    out += bytes;
    return;
  }
  switch (first) {
  case '"':
    out += "\\\"";
    return;
  case '\\':
    out += "\\\\";
    return;
  case '\b':
    out += "\\b";
    return;
  case '\f':
    out += "\\f";
    return;
  case '\n':
    out += "\\n";
    return;
  case '\r':
    out += "\\r";
    return;
  case '\t':
    out += "\\t";
    return;
  default:
    if (first < 0x20)
      appendUnicodeEscape(out, first);
    else
      out += static_cast<char>(first);
  }
}

} // namespace

void appendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  for (std::size_t offset = 0; offset < bytes.size();) {
    const std::size_t start = offset;
    if (nextCodePoint(bytes, offset) >= 0) {
      appendCodePoint(out, bytes.substr(start, offset - start));
      continue;
    }
    for (std::size_t i = start; i < offset; ++i)
      appendUnicodeEscape(out, kForeignBytePlane + static_cast<unsigned char>(bytes[i]));
  }
  out += '"';
}

void appendJsonStringArray(std::string& out, std::span<const std::string_view> items, int indent) {
  if (items.empty()) {
    out += "[]";
    return;
  }
  // Items sit two spaces deeper than the closing bracket: indent 2 puts them at column 4. The
  // opening bracket gets no indent because it follows the member's name on the same line.
  const std::string itemIndent(static_cast<std::size_t>(indent) + 2, ' ');
  out += "[\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out += itemIndent;
    appendJsonString(out, items[i]);
    out += i + 1 < items.size() ? ",\n" : "\n";
  }
  out.append(static_cast<std::size_t>(indent), ' ');
  out += ']';
}

} // namespace quillmere::cli
