#include "core/sidecar/sidecar_update.h"

#include "core/platform/file_error.h"
#include "core/sidecar/rating_range.h"
#include "core/xml/rating_value.h"
#include "core/xml/xml_document_index.h"
#include "core/xml/xml_well_formed.h"

#include <algorithm>
#include <vector>

namespace quillmere {

namespace {

constexpr std::string_view kXmpBasicNamespace = "http://ns.adobe.com/xap/1.0/";
constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kRatingName = "Rating";
constexpr std::string_view kDescriptionName = "Description";
[[nodiscard]] Error cannotUpdateSafelyError() {
  return Error(SidecarErrc::cannotUpdateSafely);
}

[[nodiscard]] Error noDescriptionError() {
  return Error(SidecarErrc::noDescription);
}

[[nodiscard]] bool isRatingName(std::string_view namespaceURI, std::string_view localName) {
  return localName == kRatingName && namespaceURI == kXmpBasicNamespace;
}

[[nodiscard]] bool isRatingNode(const XmlElement& element) {
  return isRatingName(element.namespaceURI, element.localName);
}

[[nodiscard]] bool isRatingNode(const XmlAttribute& attribute) {
  return isRatingName(attribute.namespaceURI, attribute.localName);
}

[[nodiscard]] bool isDescriptionName(std::string_view namespaceURI, std::string_view localName) {
  return localName == kDescriptionName && namespaceURI == kRdfNamespace;
}

[[nodiscard]] bool isDescriptionElement(const XmlElement& element) {
  return isDescriptionName(element.namespaceURI, element.localName);
}

// Only descriptions and the holders of ratings are of interest; the rest of a
// large document is walked through without being recorded.
[[nodiscard]] XmlDocumentIndex::Interest ratingInterest() {
  return {isDescriptionName, isRatingName};
}

[[nodiscard]] std::string_view bytesOf(std::string_view document, ByteSpan span) {
  return document.substr(span.offset, span.length);
}

// Replaces [offset, offset + length) of the original bytes.
struct Edit {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string replacement;
};

struct RatingNode {
  std::string_view value;
  Edit edit;
};

class DocumentEditor {
public:
  DocumentEditor(std::string_view document, const XmlDocumentIndex& index, char digit)
      : m_document(document), m_index(index), m_form(index.encodingForm()), m_digit(1, digit) {}

  // Rating elements first, then rating attributes, each in document order.
  [[nodiscard]] std::vector<RatingNode> ratingNodes() const {
    std::vector<RatingNode> nodes;
    for (const XmlElement& element : m_index.elements()) {
      if (isRatingNode(element)) {
        nodes.push_back({m_index.keptValue(element.keptValue), elementEdit(element)});
      }
    }
    for (const XmlElement& element : m_index.elements()) {
      for (const XmlAttribute& attribute : m_index.attributes(element)) {
        if (isRatingNode(attribute)) {
          nodes.push_back({m_index.keptValue(attribute.keptValue),
                           {attribute.value.offset, attribute.value.length, encode(m_digit)}});
        }
      }
    }
    return nodes;
  }

  // A rating added as an attribute of \p element, after its last attribute and
  // written like it: same quote and, when attributes stand one per line, on a
  // line of its own with the same indentation.
  [[nodiscard]] Edit ratingAttributeEdit(const XmlElement& element) const {
    std::string prefix = "xmp";
    for (int counter = 1; !isUsablePrefix(element, prefix); ++counter) {
      prefix = "quillmere" + std::to_string(counter);
    }
    const XmlStartTag& tag = element.startTag;
    const char quote = tag.lastQuote != 0 ? tag.lastQuote : '"';
    const std::string separator = attributeSeparator(tag);
    std::string inserted;
    if (!m_index.namespaceForPrefix(element, prefix)) {
      inserted += separator;
      inserted += encode("xmlns:" + prefix + "=" + quote + std::string(kXmpBasicNamespace) + quote);
    }
    inserted += separator;
    inserted += encode(prefix + ":" + std::string(kRatingName) + "=" + quote + m_digit + quote);
    return {tag.endOfAttributes, 0, std::move(inserted)};
  }

private:
  [[nodiscard]] std::string encode(std::string_view ascii) const {
    return m_form.encodeAscii(ascii);
  }

  // Setting an element's value replaces all of its content with the digit; the
  // empty-element form is opened up to hold it.
  [[nodiscard]] Edit elementEdit(const XmlElement& element) const {
    const XmlStartTag& tag = element.startTag;
    if (!tag.selfClosing) {
      return {element.content.offset, element.content.length, encode(m_digit)};
    }
    std::string replacement = encode(">" + m_digit + "</");
    replacement += bytesOf(m_document, tag.qualifiedName);
    replacement += encode(">");
    return {tag.emptyTagClose, 2 * m_form.unitSize, std::move(replacement)};
  }

  [[nodiscard]] bool isUsablePrefix(const XmlElement& element, std::string_view prefix) const {
    const auto bound = m_index.namespaceForPrefix(element, prefix);
    return !bound || *bound == kXmpBasicNamespace;
  }

  [[nodiscard]] bool holdsLineBreak(ByteSpan span) const {
    for (std::size_t offset = span.offset; offset < span.end(); offset += m_form.unitSize) {
      const char32_t unit = m_form.unitAt(m_document, offset);
      if (unit == U'\n' || unit == U'\r') {
        return true;
      }
    }
    return false;
  }

  [[nodiscard]] std::string attributeSeparator(const XmlStartTag& tag) const {
    if (holdsLineBreak(tag.spaceBeforeLastAttribute)) {
      return std::string(bytesOf(m_document, tag.spaceBeforeLastAttribute));
    }
    return encode(" ");
  }

  std::string_view m_document;
  const XmlDocumentIndex& m_index;
  XmlEncodingForm m_form;
  std::string m_digit;
};

// An edit inside content that an earlier edit replaces belongs to a node that
// the replacement removed, so it is dropped.
[[nodiscard]] std::string applyEdits(std::string_view document, std::vector<Edit> edits) {
  std::ranges::stable_sort(edits, {}, &Edit::offset);
  std::string result;
  result.reserve(document.size() + 256);
  std::size_t copied = 0;
  for (const Edit& edit : edits) {
    if (edit.offset < copied) {
      continue;
    }
    result.append(document.substr(copied, edit.offset - copied));
    result.append(edit.replacement);
    copied = edit.offset + edit.length;
  }
  result.append(document.substr(copied));
  return result;
}

// The written document must parse, and each rating it holds must read exactly
// as the digit; anything else means the edit went wrong.
[[nodiscard]] std::expected<void, Error> verifyUpdated(std::string_view updated,
                                                       std::string_view digit) {
  const auto index = XmlDocumentIndex::build(updated, ratingInterest());
  if (!index) {
    return std::unexpected(index.error());
  }
  if (index->hasDocumentType()) {
    return std::unexpected(cannotUpdateSafelyError());
  }
  const DocumentEditor editor(updated, *index, digit.front());
  const std::vector<RatingNode> nodes = editor.ratingNodes();
  const bool allWritten = !nodes.empty() && std::ranges::all_of(nodes, [&](const RatingNode& node) {
    return node.value == digit;
  });
  if (!allWritten) {
    return std::unexpected(cannotUpdateSafelyError());
  }
  return {};
}

[[nodiscard]] bool isAtLeast(double existing, double requested) {
  return existing >= requested;
}

// The edits that raise every rating to \p rating; none when one of them is at
// least as high already. Every value must be a number, even beside a higher one.
[[nodiscard]] std::expected<std::optional<std::vector<Edit>>, Error>
raiseRatings(std::vector<RatingNode> nodes, std::int64_t rating) {
  std::vector<double> values;
  for (const RatingNode& node : nodes) {
    const std::optional<double> value = readRatingValue(node.value);
    if (!value) {
      return std::unexpected(corruptFileError());
    }
    values.push_back(*value);
  }
  const auto requested = static_cast<double>(rating);
  if (std::ranges::any_of(values, [&](double value) { return isAtLeast(value, requested); })) {
    return std::nullopt;
  }
  std::vector<Edit> edits;
  edits.reserve(nodes.size());
  for (RatingNode& node : nodes) {
    edits.push_back(std::move(node.edit));
  }
  return edits;
}

// The edit that gives the first RDF description a rating attribute.
[[nodiscard]] std::expected<Edit, Error> addRating(const XmlDocumentIndex& index,
                                                   const DocumentEditor& editor) {
  const auto& elements = index.elements();
  const auto description = std::ranges::find_if(elements, isDescriptionElement);
  if (description == elements.end()) {
    return std::unexpected(noDescriptionError());
  }
  return editor.ratingAttributeEdit(*description);
}

} // namespace

std::expected<std::optional<std::string>, Error> updateSidecarDocument(std::string_view document,
                                                                       std::int64_t rating) {
  if (!isValidRating(rating)) {
    return std::unexpected(Error(SidecarErrc::invalidRating));
  }
  // Whatever the namespace-aware parser accepts, the plain one accepts too, so
  // the plain well-formedness check only has to run to name the error of a
  // document that fails; a good document is parsed once less.
  const auto index = XmlDocumentIndex::build(document, ratingInterest());
  if (!index) {
    if (auto wellFormed = checkWellFormed(document); !wellFormed) {
      return std::unexpected(wellFormed.error());
    }
    return std::unexpected(index.error());
  }
  if (index->hasDocumentType()) {
    return std::unexpected(cannotUpdateSafelyError());
  }
  const char digit = static_cast<char>('0' + rating);
  const DocumentEditor editor(document, *index, digit);
  std::vector<Edit> edits;
  if (std::vector<RatingNode> nodes = editor.ratingNodes(); !nodes.empty()) {
    auto raised = raiseRatings(std::move(nodes), rating);
    if (!raised) {
      return std::unexpected(raised.error());
    }
    if (!raised->has_value()) {
      return std::nullopt;
    }
    edits = std::move(**raised);
  } else {
    auto added = addRating(*index, editor);
    if (!added) {
      return std::unexpected(added.error());
    }
    edits.push_back(std::move(*added));
  }
  std::string updated = applyEdits(document, std::move(edits));
  if (auto verified = verifyUpdated(updated, std::string_view(&digit, 1)); !verified) {
    return std::unexpected(verified.error());
  }
  return updated;
}

std::optional<double> sidecarDocumentRating(std::string_view document) {
  const auto index = XmlDocumentIndex::build(document, ratingInterest());
  if (!index) {
    return std::nullopt;
  }
  // The digit only matters for edits, and none is made here.
  const DocumentEditor editor(document, *index, '1');
  std::optional<double> highest;
  for (const RatingNode& node : editor.ratingNodes()) {
    if (const std::optional<double> value = readRatingValue(node.value)) {
      highest = highest ? std::max(*highest, *value) : *value;
    }
  }
  return highest;
}

} // namespace quillmere
