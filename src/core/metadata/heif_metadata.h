#pragma once

#include "core/metadata/byte_source.h"
#include "core/metadata/embedded_metadata.h"

#include <expected>
#include <string_view>

namespace quillmere {

/// True when \p head is the start of a HEIF file (HEIC or AVIF) as libheif
/// judges it.
[[nodiscard]] bool looksLikeHeif(std::string_view head);

/// Reads the XMP packet (a metadata item of type "mime" and content type
/// "application/rdf+xml") and the EXIF rating tags (an "Exif" item) of the
/// primary image of a HEIF file, through libheif, which reads the box
/// structure and then only those items; image data is never decoded.
/// An item that cannot be read, is damaged or is larger than such an item
/// can be counts as missing. Fails with the corrupt-file error when libheif
/// refuses the file, or with the source's read error.
[[nodiscard]] std::expected<EmbeddedMetadata, Error> readHeifMetadata(ByteSource& source);

} // namespace quillmere
