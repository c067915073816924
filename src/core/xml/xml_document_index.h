#pragma once

#include "core/xml/xml_error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

/// A range of bytes of the indexed document.
struct ByteSpan {
  std::size_t offset = 0;
  std::size_t length = 0;

  [[nodiscard]] std::size_t end() const { return offset + length; }
  friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};

/// How the document stores its characters: one byte per code unit for UTF-8,
/// ASCII and ISO-8859-1, two for UTF-16 (little- or big-endian).
struct XmlEncodingForm {
  std::size_t unitSize = 1;
  bool bigEndian = false;

  /// \p ascii written in this form, byte by byte.
  [[nodiscard]] std::string encodeAscii(std::string_view ascii) const;

  /// The code unit of \p bytes that starts at byte \p offset; 0 past the end.
  [[nodiscard]] char32_t unitAt(std::string_view bytes, std::size_t offset) const;
};

/// An attribute of a start tag; namespace declarations are not attributes.
/// Names are views into the owning index.
struct XmlAttribute {
  std::string_view namespaceURI;
  std::string_view localName;
  ByteSpan qualifiedName;
  /// The bytes between the quotes, as written (entities not resolved).
  ByteSpan value;
  std::size_t keptValue = kNotKept;

  static constexpr std::size_t kNotKept = static_cast<std::size_t>(-1);
};

/// Where a start tag is and what it looks like, so that text can be added to
/// it in the style of what is already there.
struct XmlStartTag {
  ByteSpan bytes;
  ByteSpan qualifiedName;
  /// Just after the closing quote of the last attribute or namespace
  /// declaration, or after the name when there is none.
  std::size_t endOfAttributes = 0;
  /// The white space before the last attribute or declaration (empty if none).
  ByteSpan spaceBeforeLastAttribute;
  /// The quote character of the last attribute or declaration; 0 if none.
  char lastQuote = 0;
  std::size_t attributeCount = 0;
  /// True for the empty-element form <name/>.
  bool selfClosing = false;
  /// Offset of the "/>" of an empty-element tag.
  std::size_t emptyTagClose = 0;
};

struct XmlElement {
  std::string_view namespaceURI;
  std::string_view localName;
  XmlStartTag startTag;
  /// Between the start tag and the end tag; empty, at the tag's end, for <name/>.
  ByteSpan content;
  std::size_t firstAttribute = 0;
  std::size_t attributeCount = 0;
  std::size_t keptValue = XmlAttribute::kNotKept;
  std::size_t namespaceScope = kNoScope;

  static constexpr std::size_t kNoScope = static_cast<std::size_t>(-1);
};

/// A namespace-aware map of an XML document's bytes: the elements of interest
/// in document order with their names and the byte positions of their start
/// tags, attribute values and content, the namespaces in scope at each, and
/// whether a document type declaration is present. A document that has one is
/// not indexed beyond that fact: its entities and defaulted attributes make
/// values differ from the bytes that hold them. Nothing of the document is
/// rewritten; edits are made by the caller on the original bytes. The index
/// does not keep the document: its spans refer to the bytes given to build.
class XmlDocumentIndex {
public:
  XmlDocumentIndex() = default;
  // Names are views into m_nameChunks: a copy would point into the original.
  XmlDocumentIndex(const XmlDocumentIndex&) = delete;
  XmlDocumentIndex& operator=(const XmlDocumentIndex&) = delete;
  XmlDocumentIndex(XmlDocumentIndex&&) = default;
  XmlDocumentIndex& operator=(XmlDocumentIndex&&) = default;

  using NamePredicate =
      std::function<bool(std::string_view namespaceURI, std::string_view localName)>;

  /// Which elements are recorded, by namespace URI and local name. Other
  /// elements are walked through without being kept, so that large documents
  /// stay cheap to index.
  struct Interest {
    /// Elements recorded as they are.
    NamePredicate element;
    /// Elements recorded with their text, and attributes whose values are kept
    /// (their elements are recorded too). Values are decoded into UTF-8.
    NamePredicate value;
  };

  /// Parses \p document with namespace processing and without ever loading an
  /// external entity. Fails with expat's error, or with
  /// XmlErrc::unlocatableMarkup when a tag cannot be found in the bytes.
  [[nodiscard]] static std::expected<XmlDocumentIndex, Error> build(std::string_view document,
                                                                    const Interest& interest);

  [[nodiscard]] const std::vector<XmlElement>& elements() const { return m_elements; }
  [[nodiscard]] std::span<const XmlAttribute> attributes(const XmlElement& element) const;
  [[nodiscard]] bool hasDocumentType() const { return m_hasDocumentType; }
  [[nodiscard]] XmlEncodingForm encodingForm() const { return m_encodingForm; }

  /// The decoded value of an attribute or the text of an element (its
  /// descendant text and CDATA joined); empty when the value was not kept.
  [[nodiscard]] std::string_view keptValue(std::size_t keptValue) const;

  /// The namespace URI bound to \p prefix on \p element or its nearest
  /// ancestor that declares it; none when no declaration is in scope.
  [[nodiscard]] std::optional<std::string_view> namespaceForPrefix(const XmlElement& element,
                                                                   std::string_view prefix) const;

private:
  struct Binding {
    std::string_view prefix;
    std::string_view namespaceURI;
    std::size_t parent = XmlElement::kNoScope;
  };

  friend class XmlIndexBuilder;

  std::vector<XmlElement> m_elements;
  std::vector<XmlAttribute> m_attributes;
  std::vector<std::string> m_keptValues;
  std::vector<Binding> m_bindings;
  /// A copy of \p name that lives as long as the index.
  [[nodiscard]] std::string_view storeName(std::string_view name);

  // Names are copied into chunks that are never moved, so views into them stay
  // valid when the index moves; no lookup or allocation per name.
  std::vector<std::unique_ptr<char[]>> m_nameChunks;
  std::size_t m_nameChunkUsed = 0;
  std::size_t m_nameChunkSize = 0;
  XmlEncodingForm m_encodingForm;
  bool m_hasDocumentType = false;
};

} // namespace quillmere
