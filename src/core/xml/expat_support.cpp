#include "core/xml/expat_support.h"

#include "core/platform/system_random.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

namespace quillmere {

namespace {

// Creating a parser allocates its buffers and hash tables; a reset keeps them,
// which matters when thousands of small sidecars are parsed in a run.
struct ThreadParsers {
  ExpatParser plain;
  ExpatParser namespaced;
  XML_Char separator = 0;
};

// Expat draws a fresh hash salt from the system for every document unless it
// is given one; one secret salt per thread protects as well, without a system
// call per parse. Zero lets expat draw its own.
unsigned long threadHashSalt() {
  thread_local const unsigned long salt = systemRandomNumber().value_or(0UL);
  return salt;
}

XML_Parser resetOrCreate(ExpatParser& parser, const auto& create) {
  if (!parser || XML_ParserReset(parser.get(), nullptr) != XML_TRUE)
    parser.reset(create());
  if (parser)
    XML_SetHashSalt(parser.get(), threadHashSalt());
  return parser.get();
}

} // namespace

XML_Parser reusableParser(std::optional<XML_Char> namespaceSeparator) {
  thread_local ThreadParsers parsers;
  if (!namespaceSeparator)
    return resetOrCreate(parsers.plain, [] { return XML_ParserCreate(nullptr); });
  if (parsers.separator != *namespaceSeparator)
    parsers.namespaced.reset();
  parsers.separator = *namespaceSeparator;
  return resetOrCreate(parsers.namespaced,
                       [&] { return XML_ParserCreateNS(nullptr, *namespaceSeparator); });
}

bool parseWholeDocument(XML_Parser parser, std::string_view document) {
  // XML_Parse takes an int length, so very large documents go in slices; expat
  // keeps byte indices absolute across them.
  constexpr std::size_t kSliceSize = std::size_t{1} << 30;
  std::size_t offset = 0;
  do {
    const std::size_t length = std::min(kSliceSize, document.size() - offset);
    const bool isFinal = offset + length == document.size();
    if (XML_Parse(parser, document.data() + offset, static_cast<int>(length), isFinal ? 1 : 0) !=
        XML_STATUS_OK) {
      return false;
    }
    offset += length;
  } while (offset < document.size());
  return true;
}

Error expatError(XML_Parser parser) {
  const std::error_code code = xmlErrorCode(static_cast<int>(XML_GetErrorCode(parser)));
  return Error(code, "line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ", column " +
                         std::to_string(XML_GetCurrentColumnNumber(parser) + 1) + ": " +
                         code.message());
}

Error parserCreationError() {
  return Error(xmlErrorCode(static_cast<int>(XML_ERROR_NO_MEMORY)),
               "The XML parser could not be created: out of memory.");
}

} // namespace quillmere
