#include "core/xml/xml_well_formed.h"

#include "core/xml/expat_support.h"

namespace quillmere {

std::expected<void, Error> checkWellFormed(std::string_view document) {
  XML_Parser parser = reusableParser(std::nullopt);
  if (parser == nullptr) {
    return std::unexpected(parserCreationError());
  }
  // No external entity handler is installed, so expat skips external entity
  // references instead of loading them; parameter entities stay unparsed.
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  if (!parseWholeDocument(parser, document)) {
    return std::unexpected(expatError(parser));
  }
  return {};
}

} // namespace quillmere
