#pragma once

#include "core/platform/byte_source.h"
#include "core/metadata/embedded_metadata.h"

#include <expected>
#include <string_view>

namespace quillmere {

/// True when \p head begins with the PNG signature.
[[nodiscard]] bool looksLikePng(std::string_view head);

/// Reads the XMP packet (the iTXt chunk "XML:com.adobe.xmp", plain or
/// deflated) and the EXIF rating tags (the eXIf chunk) of a PNG file,
/// walking its chunks by their headers to IEND, or only to the image data
/// once an XMP packet is found. An eXIf chunk that is damaged (checksum,
/// structure) or larger than 1 MiB counts as missing. Fails with the
/// corrupt-file error when the chunk structure or the XMP chunk is damaged
/// or that chunk is larger than a packet is read, or with the source's read
/// error.
[[nodiscard]] std::expected<EmbeddedMetadata, Error> readPngMetadata(ByteSource& source);

} // namespace quillmere
