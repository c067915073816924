#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

/// The whole XMP document of a new sidecar holding \p rating, a digit from 1
/// to 5: 333 bytes of UTF-8 without byte-order mark or final line feed.
[[nodiscard]] std::string newSidecarDocument(std::int64_t rating);

} // namespace quillmere
