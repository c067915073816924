#include "sidecar/sidecar_update.h"

#include <charconv>

namespace quillmere {

// Stands in for the XML update in the tests of the writer and the rating run,
// so that they rest on the writer's own logic: it knows only the attribute form
// xmp:Rating="N" that new sidecars carry, and otherwise answers as the real
// update does. Linked into a test, it takes the place of the library's version.
std::expected<std::optional<std::string>, SidecarError>
updateSidecarDocument(std::string_view document, std::int64_t rating) {
  if (document.find("<!DOCTYPE") != std::string_view::npos)
    return std::unexpected(
        SidecarError{"Quillmere", 1, "This XMP document cannot be safely updated."});
  constexpr std::string_view kAttribute = "xmp:Rating=\"";
  const auto at = document.find(kAttribute);
  if (at == std::string_view::npos)
    return std::unexpected(
        SidecarError{"Quillmere", 2, "Existing XMP could not be safely updated."});
  const auto start = at + kAttribute.size();
  const auto end = document.find('"', start);
  double existing = 0;
  std::from_chars(document.data() + start, document.data() + end, existing);
  if (existing >= static_cast<double>(rating))
    return std::nullopt;
  std::string updated(document);
  updated.replace(start, end - start, std::to_string(rating));
  return updated;
}

} // namespace quillmere
