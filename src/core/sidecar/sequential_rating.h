#pragma once

#include "core/platform/file_url.h"
#include "core/sidecar/rating_result.h"

#include <cstdint>

namespace quillmere {

/// The reference that the batched run (writeRatings) is measured against, in
/// tests and benchmarks; the application never calls it. Writes \p rating
/// into every sidecar of \p rawFile, one after another, each read, decided and
/// made durable on its own (writeSidecarRating): NAME.xmp, created when
/// missing, then NAME.EXT.xmp where it exists. A sidecar that fails does not
/// keep the other from being written. On failure that sidecar is exactly as
/// it was and no temporary is left behind.
[[nodiscard]] RatingResult rateRawFileSequentially(std::int64_t rating, const FileURL& rawFile);

} // namespace quillmere
