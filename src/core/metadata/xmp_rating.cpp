#include "core/metadata/xmp_rating.h"

#include "core/platform/file_error.h"
#include "core/xml/rating_value.h"
#include "core/xml/xml_document_index.h"

namespace quillmere {

namespace {

constexpr std::string_view kXmpBasicNamespace = "http://ns.adobe.com/xap/1.0/";

bool isRatingName(std::string_view namespaceURI, std::string_view localName) {
  return localName == "Rating" && namespaceURI == kXmpBasicNamespace;
}

bool isNothing(std::string_view, std::string_view) {
  return false;
}

// Most packets of unrated selects name no rating at all; they need no parse.
// A rating's name in UTF-16, either byte order, holds these bytes too.
bool mayHoldRating(std::string_view packet) {
  return packet.find("Rating") != std::string_view::npos ||
         packet.find(std::string_view("R\0a\0t\0i\0n\0g", 11)) != std::string_view::npos;
}

std::optional<SelectRating> ratingOf(std::string_view text) {
  const std::optional<double> number = readRatingValue(text);
  if (!number)
    return std::nullopt;
  return SelectRating::fromNumber(*number);
}

} // namespace

std::expected<std::optional<SelectRating>, Error> xmpRating(std::string_view packet) {
  if (!mayHoldRating(packet))
    return std::optional<SelectRating>();
  while (packet.ends_with('\0'))
    packet.remove_suffix(1);
  const auto index = XmlDocumentIndex::build(packet, {isNothing, isRatingName});
  if (!index || index->hasDocumentType())
    return std::unexpected(corruptFileError());
  for (const XmlElement& element : index->elements()) {
    // Attributes stand before the element's own text in the document.
    for (const XmlAttribute& attribute : index->attributes(element)) {
      if (!isRatingName(attribute.namespaceURI, attribute.localName))
        continue;
      if (auto rating = ratingOf(index->keptValue(attribute.keptValue)))
        return rating;
    }
    if (isRatingName(element.namespaceURI, element.localName)) {
      if (auto rating = ratingOf(index->keptValue(element.keptValue)))
        return rating;
    }
  }
  return std::optional<SelectRating>();
}

} // namespace quillmere
