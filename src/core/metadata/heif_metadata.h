#pragma once

#include "core/platform/byte_source.h"
#include "core/metadata/embedded_metadata.h"

#include <expected>
#include <string_view>

namespace quillmere {

/// True when \p head is the start of a HEIF file (HEIC or AVIF) as libheif
/// judges it.
[[nodiscard]] bool looksLikeHeif(std::string_view head);

/// Reads the XMP packet (a metadata item of type "mime" and content type
/// "application/rdf+xml") and the EXIF rating tags (an "Exif" item) of the
/// primary image of a HEIF file, through libheif. libheif reads the box
/// structure and, while it does, the coded data of the primary image too,
/// within the source's budget; nothing is decoded. An EXIF item that is
/// damaged or larger than 1 MiB counts as missing. Fails with the corrupt-file
/// error when libheif refuses the file or the XMP item cannot be read whole,
/// or with the source's read error (also when the budget runs out).
[[nodiscard]] std::expected<EmbeddedMetadata, Error> readHeifMetadata(ByteSource& source);

} // namespace quillmere
