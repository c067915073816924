/*
 * Passes whole-file reads and writes to the byte helpers, points at the shared XMP corpus, and
 * converts text between UTF-8 and UTF-16. The two converters are not quite mirror images: toUtf16
 * puts a byte-order mark in front, while fromUtf16 wants the mark already removed. A round trip
 * therefore drops the first two bytes and passes the same endianness both ways.
 */
#pragma once

#include "support/file_bytes.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace quillmere::testing_support {

inline std::string readBytes(const std::filesystem::path& path) { return fileBytes(path); }

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
  writeFileBytes(path, bytes);
}

// The build has to define QUILLMERE_SOURCE_DIR as a string; the corpus lies beside that directory,
// not inside it.
inline std::filesystem::path corpusDirectory() {
  return std::filesystem::path(QUILLMERE_SOURCE_DIR) / ".." / "shared" / "xmp-corpus";
}

/// UTF-8 text as UTF-16 with a byte-order mark, little- or big-endian.
inline std::string toUtf16(std::string_view utf8, bool bigEndian) {
  std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
  const auto put = [&](char32_t unit) {
    const auto high = static_cast<char>((unit >> 8U) & 0xFFU);
    const auto low = static_cast<char>(unit & 0xFFU);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The shift leaves only the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
    // and 4. For C3 A9, 0xC3 gives 3, and the next byte makes it 0xE9.
    char32_t c = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6U) | (static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
    }
    i += length;
    if (c >= 0x10000) {
      // Code points past U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, which is written as
      // D83D and DE00.
      c -= 0x10000;
      put(0xD800 + (c >> 10U));
      put(0xDC00 + (c & 0x3FFU));
    } else {
      put(c);
    }
  }
  return out;
}

/// UTF-16 (little-endian unless \p bigEndian), without its byte-order mark, as UTF-8.
inline std::string fromUtf16(std::string_view utf16, bool bigEndian) {
  std::string out;
  const auto unitAt = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(utf16[i]);
    const auto b = static_cast<unsigned char>(utf16[i + 1]);
    return bigEndian ? (char32_t{a} << 8U) | b : (char32_t{b} << 8U) | a;
  };
  // Units are two bytes wide, so an odd byte at the end is not read.
  for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
    char32_t c = unitAt(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < utf16.size()) {
      c = 0x10000 + ((c - 0xD800) << 10U) + (unitAt(i + 2) - 0xDC00);
      i += 2;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6U)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3FU)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12U)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6U) & 0x3FU)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3FU)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18U)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12U) & 0x3FU)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6U) & 0x3FU)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3FU)));
    }
  }
  return out;
}

} // namespace quillmere::testing_support
