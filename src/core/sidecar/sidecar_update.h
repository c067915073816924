#pragma once

#include "core/sidecar/sidecar_error.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

/// The bytes of the existing sidecar \p document with its rating raised to
/// \p rating (1–5): every byte outside the changed rating values, or the added
/// attribute and namespace declaration, stays as it was. None when the document
/// already holds a rating at least as high. Fails when the document cannot be
/// changed safely; the caller then writes nothing.
[[nodiscard]] std::expected<std::optional<std::string>, Error>
updateSidecarDocument(std::string_view document, std::int64_t rating);

/// The highest rating the existing sidecar \p document holds, read as the
/// update reads it; none when it holds no rating that reads as a number or
/// cannot be read at all.
[[nodiscard]] std::optional<double> sidecarDocumentRating(std::string_view document);

} // namespace quillmere
