#pragma once

#include "core/platform/byte_source.h"
#include "core/metadata/embedded_metadata.h"

#include <expected>
#include <string_view>

namespace quillmere {

/// True when \p head begins with a classic TIFF header, either byte order.
[[nodiscard]] bool looksLikeTiff(std::string_view head);

/// Reads the XMP packet (tag 700) and the rating tags of a TIFF file's
/// first directory; later directories (pages, thumbnails) are not read.
/// Fails with the corrupt-file error when the header or that directory is
/// damaged or tag 700's packet cannot be read, or with the source's read error.
[[nodiscard]] std::expected<EmbeddedMetadata, Error> readTiffMetadata(ByteSource& source);

} // namespace quillmere
