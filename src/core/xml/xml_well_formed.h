#pragma once

#include "core/xml/xml_error.h"

#include <expected>
#include <string_view>

namespace quillmere {

/// Checks that \p document is well-formed XML with a streaming parser that does
/// no namespace processing and never reads an external entity. Fails with the
/// parser's error (code, line and column); entity expansion that amplifies the
/// input beyond expat's limits is such an error too.
[[nodiscard]] std::expected<void, Error> checkWellFormed(std::string_view document);

} // namespace quillmere
