/*
 * Gives the sidecar error codes their texts and their std::error_category. Through make_error_code
 * and the trait specialised in the header, a SidecarErrc converts implicitly to a std::error_code.
 */
#include "core/sidecar/sidecar_error.h"

#include "core/sidecar/rating_range.h"

#include <string>

namespace quillmere {

namespace {

class SidecarCategory final : public std::error_category {
public:
  [[nodiscard]] const char* name() const noexcept override { return "Quillmere"; }

  [[nodiscard]] std::string message(int code) const override {
    switch (static_cast<SidecarErrc>(code)) {
    case SidecarErrc::cannotUpdateSafely:
      return "This XMP document cannot be safely updated.";
    case SidecarErrc::noDescription:
      return "Existing XMP could not be safely updated.";
    case SidecarErrc::invalidRating:
      return std::string(kRatingRangeMessage);
    case SidecarErrc::caseVariants:
      return "Several files differ from the sidecar\u2019s name only in letter case.";
    case SidecarErrc::damagedUndoFile:
      return "This undo file is damaged; nothing was changed.";
    case SidecarErrc::notARawFileSidecar:
      return "This is not the sidecar of a RAW file that exists.";
    }
    // Reached for a number that is no enumerator, since an error_code can pair any int with this
    // category.
    return "Unknown error " + std::to_string(code) + ".";
  }
};

} // namespace

const std::error_category& sidecarCategory() {
  // Categories compare by address, so every code has to refer to this one instance.
  static const SidecarCategory category;
  return category;
}

std::error_code make_error_code(SidecarErrc code) {
  return {static_cast<int>(code), sidecarCategory()};
}

} // namespace quillmere
