#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

/// Domain of the errors that the XML layer raises.
inline constexpr const char* kXmlErrorDomain = "XML";

/// Code of the XML layer for markup that the parser accepted but whose bytes
/// could not be located again; expat's own codes are all positive.
inline constexpr std::int64_t kXmlUnlocatableMarkupCode = -1;

/// Why an XML document was refused: expat's error code and a message of the
/// form "line L, column C: <expat's text>".
struct XmlError {
  std::int64_t code = 0;
  std::string message;

  friend bool operator==(const XmlError&, const XmlError&) = default;
};

} // namespace quillmere
