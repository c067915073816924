#pragma once

#include "core/platform/file_url.h"
#include "core/sidecar/sidecar_error.h"

#include <cstdint>
#include <expected>

namespace quillmere {

/// Writes \p rating into the XMP sidecar beside \p rawFile (same folder, last
/// extension replaced by "xmp"). True: written (created or updated). False: an
/// existing sidecar already holds a rating at least as high and is untouched.
/// On failure the sidecar is exactly as it was and no temporary is left behind.
[[nodiscard]] std::expected<bool, SidecarError> writeRating(std::int64_t rating,
                                                            const FileURL& rawFile);

} // namespace quillmere
