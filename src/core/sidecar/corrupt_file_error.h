#pragma once

#include "core/sidecar/sidecar_error.h"

#include <cstdint>

namespace quillmere {

/// Domain of the errors the file layer raises about a file's content.
inline constexpr const char* kFileErrorDomain = "File";

/// Code of the corrupt-file read error within kFileErrorDomain.
inline constexpr std::int64_t kCorruptFileCode = 259;

/// The file layer's standard error for a file whose content is not in the
/// expected format. It carries no file name and no reason, by design.
[[nodiscard]] inline SidecarError corruptFileError() {
  return SidecarError{kFileErrorDomain, kCorruptFileCode,
                      "The file could not be read because its content is not in the expected "
                      "format."};
}

} // namespace quillmere
