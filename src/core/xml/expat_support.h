#pragma once

#include "core/xml/xml_error.h"

#include <expat.h>
#include <memory>
#include <optional>
#include <string_view>

namespace quillmere {

struct ExpatParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

/// Owns an expat parser; empty when expat could not allocate one.
using ExpatParser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ExpatParserDeleter>;

/// A parser of the calling thread, reset for a new document: with namespace
/// processing when \p namespaceSeparator is given. Valid until the next call
/// on this thread; never call from within its handlers. Null when out of memory.
[[nodiscard]] XML_Parser reusableParser(std::optional<XML_Char> namespaceSeparator);

/// Feeds all of \p document to \p parser as one final input. False when expat
/// stopped with an error; expatError then describes it.
[[nodiscard]] bool parseWholeDocument(XML_Parser parser, std::string_view document);

/// The error expat holds, with its line and column (both counted from 1).
[[nodiscard]] Error expatError(XML_Parser parser);

/// The error for a parser that could not be created.
[[nodiscard]] Error parserCreationError();

} // namespace quillmere
