#pragma once

#include "core/platform/error.h"

#include <system_error>
#include <type_traits>

namespace quillmere {

/// The XML layer's error codes, in the category named "XML": expat's own
/// XML_Error values, which are all positive, and ours below zero. An XML
/// error's message has the form "line L, column C: <text>".
enum class XmlErrc {
  /// Markup that the parser accepted but whose bytes could not be located again.
  unlocatableMarkup = -1,
};

/// The category of the XML layer's codes, named "XML".
[[nodiscard]] const std::error_category& xmlCategory();

[[nodiscard]] std::error_code make_error_code(XmlErrc code);

/// The XML layer's code for expat's error number \p expatCode.
[[nodiscard]] std::error_code xmlErrorCode(int expatCode);

} // namespace quillmere

template <> struct std::is_error_code_enum<quillmere::XmlErrc> : std::true_type {};
