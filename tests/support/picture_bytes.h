#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmere::testing_support {

// Small pictures written byte by byte, so that tests and fuzzer seeds need no
// image library: real programs (exiftool, heif-enc, darktable) take them from there.

inline void appendBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
}

inline void appendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
}

/// The CRC-32 of PNG chunks (and zlib), bit by bit.
inline std::uint32_t crc32Of(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char byte : bytes) {
    crc ^= static_cast<unsigned char>(byte);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return crc ^ 0xFFFFFFFFU;
}

/// A JPEG segment: marker 0xFF \p kind, its length, \p body.
inline std::string jpegSegment(unsigned char kind, std::string_view body) {
  std::string segment{'\xFF', static_cast<char>(kind)};
  appendBigEndian(segment, body.size() + 2, 2);
  segment += body;
  return segment;
}

/// A valid 8x8 grey baseline JPEG whose single block is flat: \p extraSegments
/// go right after SOI, where exporters put their metadata.
inline std::string minimalJpeg(std::string_view extraSegments = {}) {
  std::string jpeg = "\xFF\xD8";
  jpeg += extraSegments;
  jpeg += jpegSegment(0xDB, std::string(1, '\0') + std::string(64, '\1'));
  jpeg += jpegSegment(0xC0, std::string("\x08\x00\x08\x00\x08\x01\x01\x11\x00", 9));
  // One code of length 1 for DC difference 0 and one for end of block.
  jpeg +=
      jpegSegment(0xC4, std::string("\x00\x01", 2) + std::string(15, '\0') + std::string(1, '\0'));
  jpeg +=
      jpegSegment(0xC4, std::string("\x10\x01", 2) + std::string(15, '\0') + std::string(1, '\0'));
  jpeg += jpegSegment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
  jpeg += "\x3F\xFF\xD9";
  return jpeg;
}

/// An APP1 segment holding an XMP packet.
inline std::string jpegXmpSegment(std::string_view packet) {
  return jpegSegment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + std::string(packet));
}

/// A PNG chunk with its length and checksum.
inline std::string pngChunk(std::string_view type, std::string_view data) {
  std::string chunk;
  appendBigEndian(chunk, data.size(), 4);
  const std::string typed = std::string(type) + std::string(data);
  chunk += typed;
  appendBigEndian(chunk, crc32Of(typed), 4);
  return chunk;
}

/// \p data as a zlib stream of stored (uncompressed) blocks.
inline std::string storedZlib(std::string_view data) {
  std::string out = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
    out.push_back(at + length == data.size() ? '\1' : '\0');
    appendLittleEndian(out, length, 2);
    appendLittleEndian(out, ~length & 0xFFFFU, 2);
    out += data.substr(at, length);
    at += length;
  } while (at < data.size());
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const char byte : data) {
    a = (a + static_cast<unsigned char>(byte)) % 65521U;
    b = (b + a) % 65521U;
  }
  appendBigEndian(out, (b << 16U) | a, 4);
  return out;
}

/// A \p size x \p size RGB PNG with a colour ramp; \p extraChunks go after IHDR.
inline std::string minimalPng(std::string_view extraChunks = {}, std::uint32_t size = 16) {
  std::string header;
  appendBigEndian(header, size, 4);
  appendBigEndian(header, size, 4);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string pixels;
  for (std::uint32_t y = 0; y < size; ++y) {
    pixels.push_back('\0');
    for (std::uint32_t x = 0; x < size; ++x)
      pixels += {static_cast<char>(x * 255 / size), static_cast<char>(y * 255 / size), '\x80'};
  }
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + std::string(extraChunks) +
         pngChunk("IDAT", storedZlib(pixels)) + pngChunk("IEND", "");
}

/// The data of an uncompressed iTXt chunk holding an XMP packet.
inline std::string pngXmpText(std::string_view packet) {
  return std::string("XML:com.adobe.xmp\0\0\0\0\0", 22) + std::string(packet);
}

/// One TIFF directory entry: tag, type, count and the four-byte value field.
struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;
};

/// A little-endian TIFF structure with one directory of \p entries right after
/// the header (sorted as given), then \p trailer; offsets in entries are
/// counted from the header, so the trailer begins at 8 + 2 + 12 n + 4.
inline std::string tiffStructure(const std::vector<TiffEntry>& entries,
                                 std::string_view trailer = {}) {
  std::string tiff = std::string("II*\0", 4);
  appendLittleEndian(tiff, 8, 4);
  appendLittleEndian(tiff, entries.size(), 2);
  for (const TiffEntry& entry : entries) {
    appendLittleEndian(tiff, entry.tag, 2);
    appendLittleEndian(tiff, entry.type, 2);
    appendLittleEndian(tiff, entry.count, 4);
    appendLittleEndian(tiff, entry.value, 4);
  }
  appendLittleEndian(tiff, 0, 4);
  return tiff + std::string(trailer);
}

/// Where the trailer of a tiffStructure with \p entryCount entries begins.
inline std::uint32_t tiffTrailerOffset(std::size_t entryCount) {
  return static_cast<std::uint32_t>(8 + 2 + 12 * entryCount + 4);
}

/// A 1x1 grey uncompressed TIFF picture; \p extraEntries join its directory
/// (their tags must be above 279), and \p trailer follows the pixel.
inline std::string minimalTiff(std::vector<TiffEntry> extraEntries = {},
                               std::string_view trailer = {}) {
  std::vector<TiffEntry> entries = {{256, 3, 1, 1}, {257, 3, 1, 1}, {258, 3, 1, 8},
                                    {259, 3, 1, 1}, {262, 3, 1, 1}, {273, 4, 1, 0},
                                    {277, 3, 1, 1}, {278, 3, 1, 1}, {279, 4, 1, 1}};
  entries.insert(entries.end(), extraEntries.begin(), extraEntries.end());
  entries[5].value = tiffTrailerOffset(entries.size());
  return tiffStructure(entries, std::string(1, '\x80') + std::string(trailer));
}

/// An XMP packet as exporters write it, with \p rating as an attribute, or
/// none when empty.
inline std::string xmpPacket(std::string_view rating) {
  std::string packet = "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                       "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                       " <rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                       "  <rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'";
  if (!rating.empty())
    packet += " xmp:Rating='" + std::string(rating) + "'";
  packet += "/>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
  return packet;
}

} // namespace quillmere::testing_support
