#pragma once

#include "core/platform/byte_source.h"
#include "core/metadata/embedded_metadata.h"

#include <expected>
#include <string_view>

namespace quillmere {

/// True when \p head begins like a JPEG file (SOI, then a marker).
[[nodiscard]] bool looksLikeJpeg(std::string_view head);

/// Reads the XMP packet (APP1 "http://ns.adobe.com/xap/1.0/") and the EXIF
/// rating tags (APP1 "Exif") of a JPEG file, walking its marker segments up
/// to the start of the scan, at most 1,024 of them, and reading only those
/// two. Extended XMP is not read: a rating stands in the main packet. A
/// damaged EXIF block counts as none. Fails with the corrupt-file error when
/// the segments are damaged, or with the source's read error.
[[nodiscard]] std::expected<EmbeddedMetadata, Error> readJpegMetadata(ByteSource& source);

} // namespace quillmere
