#include "sidecar/sidecar_update.h"

namespace quillmere {

// Placeholder until the update branch lands: refusing is the safe answer.
std::expected<std::optional<std::string>, SidecarError>
updateSidecarDocument(std::string_view, std::int64_t) {
  return std::unexpected(
      SidecarError{"Quillmere", 1, "This XMP document cannot be safely updated."});
}

} // namespace quillmere
