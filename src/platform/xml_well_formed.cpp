#include "platform/xml_well_formed.h"

#include "platform/expat_support.h"

namespace quillmere {

std::expected<void, XmlError> checkWellFormed(std::string_view document) {
  const ExpatParser parser{XML_ParserCreate(nullptr)};
  if (!parser) {
    return std::unexpected(parserCreationError());
  }
  // No external entity handler is installed, so expat skips external entity
  // references instead of loading them; parameter entities stay unparsed.
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  if (!parseWholeDocument(parser.get(), document)) {
    return std::unexpected(expatError(parser.get()));
  }
  return {};
}

} // namespace quillmere
