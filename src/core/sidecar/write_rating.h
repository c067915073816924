#pragma once

#include "core/platform/file_url.h"
#include "core/sidecar/sidecar_error.h"
#include "core/sidecar/sidecar_location.h"

#include <cstdint>
#include <expected>

namespace quillmere {

/// Writes \p rating into the XMP sidecar beside \p rawFile (same folder, last
/// extension replaced by "xmp"). True: written (created or updated). False: an
/// existing sidecar already holds a rating at least as high and is untouched.
/// On failure the sidecar is exactly as it was and no temporary is left behind.
/// rateRawFile also reaches the RAW file's other sidecar.
[[nodiscard]] std::expected<bool, SidecarError> writeRating(std::int64_t rating,
                                                            const FileURL& rawFile);

/// writeRating for one of a RAW file's sidecars. False also when \p target is
/// missing and not to be created; it stays missing.
[[nodiscard]] std::expected<bool, SidecarError> writeSidecarRating(std::int64_t rating,
                                                                   const SidecarTarget& target);

} // namespace quillmere
