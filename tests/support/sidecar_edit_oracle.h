#pragma once

#include <string>
#include <string_view>

namespace quillmere::testing_support {

/// An independent judge of a sidecar edit, sharing no code with the editor.
/// \p updated must be \p original (UTF-8 or ASCII) with nothing changed but:
/// values of attributes named "Rating" (any prefix) set to \p digit; the
/// content of elements named "Rating" replaced by \p digit (an empty-element
/// tag may open up to hold it); and, on an element named "Description", added
/// attributes "P:Rating" = \p digit and "xmlns:P" = the XMP basic namespace.
/// Returns an empty string when that holds, else what broke the rule.
[[nodiscard]] std::string disallowedEdit(std::string_view original, std::string_view updated,
                                         char digit);

} // namespace quillmere::testing_support
