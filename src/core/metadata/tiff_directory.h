#pragma once

#include "core/platform/byte_source.h"
#include "core/metadata/embedded_metadata.h"

#include <cstdint>
#include <expected>
#include <optional>

namespace quillmere {

/// Where tag 700 (XMLPacket) keeps its bytes, as an offset into the source.
struct XmpTagPlace {
  std::uint64_t offset = 0;
  std::size_t length = 0;
};

/// The first directory of a TIFF structure, as far as a rating goes.
struct TiffDirectory {
  RatingTags ratingTags;
  std::optional<XmpTagPlace> xmpPacket;
  /// Tag 700 is there but its bytes are not: outside the span, larger than an
  /// XMP packet is read, or of a type that cannot hold one.
  bool xmpPacketUnreadable = false;
};

/// Reads the first directory (IFD0) of the TIFF structure (little- or
/// big-endian; BigTIFF is not read) that spans \p length bytes from \p start
/// in \p source. Only that directory's entries are read, at most 4,096, and
/// nothing they point to. Fails with the corrupt-file error when the header
/// or the directory is damaged or lies outside the span, or with the source's
/// read error.
[[nodiscard]] std::expected<TiffDirectory, Error>
readTiffDirectory(ByteSource& source, std::uint64_t start, std::uint64_t length);

} // namespace quillmere
