/*
 * Turns the XML layer's integer codes into std::error_code values that share one category, which
 * asks expat for the text of positive codes.
 */
#include "core/xml/xml_error.h"

#include <expat.h>
#include <string>

namespace quillmere {

namespace {

class XmlCategory final : public std::error_category {
public:
  [[nodiscard]] const char* name() const noexcept override { return "XML"; }

  [[nodiscard]] std::string message(int code) const override {
    if (code == static_cast<int>(XmlErrc::unlocatableMarkup))
      return "the markup could not be located in the document's bytes";
    // Zero, other negative codes and numbers expat has no text for end at the generic message.
    if (code > 0) {
      if (const char* text = XML_ErrorString(static_cast<XML_Error>(code)); text != nullptr)
        return text;
    }
    return "unknown XML error";
  }
};

} // namespace

const std::error_category& xmlCategory() {
  // Categories compare by address, so every code must refer to this one object.
  static const XmlCategory category;
  return category;
}

std::error_code make_error_code(XmlErrc code) {
  return {static_cast<int>(code), xmlCategory()};
}

std::error_code xmlErrorCode(int expatCode) {
  return {expatCode, xmlCategory()};
}

} // namespace quillmere
