#pragma once

#include "core/platform/error.h"

#include <system_error>
#include <type_traits>

namespace quillmere {

/// The rating writer's own error codes, in the category named "Quillmere". A
/// sidecar that cannot be written fails with one of them or with the file or
/// XML layer's Error, passed on with its own code and message; the rating run
/// shows only the message.
enum class SidecarErrc {
  /// "This XMP document cannot be safely updated."
  cannotUpdateSafely = 1,
  /// "Existing XMP could not be safely updated."
  noDescription = 2,
  /// "Choose a rating from 1 to 5."
  invalidRating = 3,
  /// Two or more files in the RAW file's folder are its sidecar but for the
  /// letter case of the extension (NAME.XMP, NAME.Xmp), and NAME.xmp is not
  /// there. The message names them.
  caseVariants = 4,
  /// "This undo file is damaged; nothing was changed."
  damagedUndoFile = 5,
  /// "This is not the sidecar of a RAW file that exists."
  notARawFileSidecar = 6,
};

/// The category of SidecarErrc, named "Quillmere"; its messages are the texts above.
[[nodiscard]] const std::error_category& sidecarCategory();

[[nodiscard]] std::error_code make_error_code(SidecarErrc code);

} // namespace quillmere

template <> struct std::is_error_code_enum<quillmere::SidecarErrc> : std::true_type {};
