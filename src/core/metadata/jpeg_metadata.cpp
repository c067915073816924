/*
 * Finds a JPEG's XMP packet and EXIF rating tags by stepping from marker to marker and skipping
 * segment bodies by their stated length. The caller must have checked the start with
 * looksLikeJpeg, since the walk begins after the first two bytes without testing them. An XMP
 * packet is read as soon as it is met; for EXIF only the place is noted, and readTiffDirectory
 * parses it once the walk is over.
 */
#include "core/metadata/jpeg_metadata.h"

#include "core/metadata/tiff_directory.h"
#include "core/platform/file_error.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace quillmere {

namespace {

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kApp1 = 0xE1;
constexpr std::size_t kMostSegments = 1024;

constexpr std::string_view kExifHeader{"Exif\0\0", 6};
constexpr std::string_view kXmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};

// Markers that stand alone, without a length: TEM and RST0 to RST7.
bool standsAlone(unsigned char marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

unsigned char byteAt(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

} // namespace

bool looksLikeJpeg(std::string_view head) {
  return head.size() >= 3 && byteAt(head, 0) == kMarkerStart && byteAt(head, 1) == kStartOfImage &&
         byteAt(head, 2) == kMarkerStart;
}

std::expected<EmbeddedMetadata, Error> readJpegMetadata(ByteSource& source) {
  EmbeddedMetadata found;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> exifBlock;
  std::uint64_t position = 2;
  for (std::size_t segments = 0;; ++segments) {
    if (segments == kMostSegments)
      return std::unexpected(corruptFileError());
    const auto marker = source.read(position, 2);
    if (!marker)
      return std::unexpected(source.lastError());
    if (byteAt(*marker, 0) != kMarkerStart)
      return std::unexpected(corruptFileError());
    const unsigned char kind = byteAt(*marker, 1);
    // A marker may be preceded by any number of fill bytes.
    if (kind == kMarkerStart) {
      // Steps one byte, not two, because the second 0xFF may itself start the marker: FF FF E1 is
      // read again as FF E1. Each such step counts towards kMostSegments.
      position += 1;
      continue;
    }
    if (kind == kStartOfScan || kind == kEndOfImage)
      break;
    position += 2;
    if (standsAlone(kind))
      continue;
    const auto lengthBytes = source.read(position, 2);
    if (!lengthBytes)
      return std::unexpected(source.lastError());
    // The big-endian length counts its own two bytes: 01 10 is 272, which leaves a body of 270. A
    // length below 2 would make that subtraction wrap.
    const std::uint64_t length =
        (std::uint64_t{byteAt(*lengthBytes, 0)} << 8U) | byteAt(*lengthBytes, 1);
    if (length < 2)
      return std::unexpected(corruptFileError());
    const std::uint64_t body = position + 2;
    const std::uint64_t bodyLength = length - 2;
    if (kind == kApp1 && bodyLength >= kExifHeader.size()) {
      // A body shorter than kXmpHeader gives a shorter lead, which cannot equal it, so the
      // subtraction in the packet read cannot wrap.
      const auto lead = source.read(body, std::min<std::uint64_t>(bodyLength, kXmpHeader.size()));
      if (!lead)
        return std::unexpected(source.lastError());
      if (!exifBlock && lead->starts_with(kExifHeader))
        exifBlock.emplace(body + kExifHeader.size(), bodyLength - kExifHeader.size());
      else if (!found.xmpPacket && *lead == kXmpHeader) {
        auto packet = source.read(body + kXmpHeader.size(), bodyLength - kXmpHeader.size());
        if (!packet)
          return std::unexpected(source.lastError());
        found.xmpPacket = std::move(*packet);
      }
    }
    position = body + bodyLength;
  }
  // A damaged EXIF block costs only its own rating, not the XMP's.
  if (exifBlock) {
    // Offsets inside the block count from the byte after the Exif header, where the stored place
    // begins.
    if (const auto directory = readTiffDirectory(source, exifBlock->first, exifBlock->second))
      found.exif = directory->ratingTags;
  }
  return found;
}

} // namespace quillmere
