#pragma once

#include "core/platform/file_url.h"

namespace quillmere {

/// The sidecar of \p rawFile: same folder, last extension replaced by a
/// lower-case "xmp" (trip.day2.NEF gives trip.day2.xmp). Looks at no file.
[[nodiscard]] FileURL sidecarLocation(const FileURL& rawFile);

} // namespace quillmere
