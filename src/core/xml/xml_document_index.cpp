/*
 * Parses an XML document with expat and records where the wanted elements and their attributes lie
 * in its original bytes. XmlDocumentIndex::build detects the encoding form, then XmlIndexBuilder
 * receives expat's callbacks: a start tag is scanned again in the raw bytes to pair expat's names
 * with byte spans, and the end tag completes the content span. Namespace declarations form chains
 * of bindings, which namespaceForPrefix later walks from the inside out. A document type ends the
 * recording but not the parse, while markup that cannot be matched to its bytes stops both with an
 * error.
 */
#include "core/xml/xml_document_index.h"

#include "core/xml/expat_support.h"

#include <algorithm>
#include <expat.h>
#include <utility>

namespace quillmere {

namespace {

// Expat joins a namespace URI and a local name with this byte, which never
// occurs in the UTF-8 that expat hands out.
constexpr char kNameSeparator = '\xFF';
// This prefix is bound in XML without a declaration, so namespaceForPrefix needs its URI from
// here.
constexpr std::string_view kXmlPrefix = "xml";
constexpr std::string_view kXmlNamespaceURI = "http://www.w3.org/XML/1998/namespace";

[[nodiscard]] bool isXmlSpace(char32_t unit) {
  return unit == U' ' || unit == U'\t' || unit == U'\r' || unit == U'\n';
}

[[nodiscard]] unsigned char byteAt(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

// Expat reads UTF-16 from a byte-order mark or from a first "<" spread over two
// bytes; everything else it reads one byte per code unit.
[[nodiscard]] XmlEncodingForm detectEncodingForm(std::string_view document) {
  // Both tests below need two bytes; a shorter document gets the default form.
  if (document.size() < 2) {
    return {};
  }
  const unsigned char first = byteAt(document, 0);
  const unsigned char second = byteAt(document, 1);
  if (first == 0xFE && second == 0xFF) {
    return {2, true};
  }
  if (first == 0xFF && second == 0xFE) {
    return {2, false};
  }
  // Without a byte-order mark the zero byte tells the order: "<" is 00 3C in big-endian and 3C 00
  // in little-endian UTF-16.
  if (first == 0x00 && second != 0x00) {
    return {2, true};
  }
  if (first != 0x00 && second == 0x00) {
    return {2, false};
  }
  return {};
}

// Expat names an element or attribute in a namespace "URI<separator>local".
[[nodiscard]] std::pair<std::string_view, std::string_view>
splitExpandedName(std::string_view expanded) {
  const std::size_t separator = expanded.rfind(kNameSeparator);
  // No separator means that the name is in no namespace, so the URI is empty.
  if (separator == std::string_view::npos) {
    return {{}, expanded};
  }
  return {expanded.substr(0, separator), expanded.substr(separator + 1)};
}

// Stands in m_open for an element that was skipped, so that its end tag still has an entry to pop.
constexpr std::size_t kNotRecorded = static_cast<std::size_t>(-1);

// An attribute as the tag's bytes show it. Expat leaves namespace declarations out of its
// attribute list, so they are flagged here to keep both lists in step.
struct RawAttribute {
  ByteSpan qualifiedName;
  ByteSpan value;
  bool isNamespaceDeclaration = false;
};

} // namespace

// In two-byte forms each character gets a zero high byte, which is right for ASCII only: "<a"
// becomes 00 3C 00 61 in big-endian order.
std::string XmlEncodingForm::encodeAscii(std::string_view ascii) const {
  if (unitSize == 1) {
    return std::string(ascii);
  }
  std::string encoded;
  encoded.reserve(ascii.size() * 2);
  for (const char c : ascii) {
    if (bigEndian) {
      encoded.push_back('\0');
    }
    encoded.push_back(c);
    if (!bigEndian) {
      encoded.push_back('\0');
    }
  }
  return encoded;
}

// Gives one code unit, not a whole character; that is enough to find markup, whose delimiters are
// all ASCII. Past the end it gives 0, so callers can look ahead without a check: 3C 00 in
// little-endian order gives U+003C, a lone 3C at the end gives 0.
char32_t XmlEncodingForm::unitAt(std::string_view bytes, std::size_t offset) const {
  if (offset + unitSize > bytes.size()) {
    return 0;
  }
  if (unitSize == 1) {
    return byteAt(bytes, offset);
  }
  const unsigned first = byteAt(bytes, offset);
  const unsigned second = byteAt(bytes, offset + 1);
  return bigEndian ? (first << 8U) | second : (second << 8U) | first;
}

// Collects the index from expat's callbacks. Expat tells where each tag lies;
// only the start tags' own bytes are read here, to find the attribute values,
// and expat has validated them before.
class XmlIndexBuilder {
public:
  XmlIndexBuilder(std::string_view document, const XmlDocumentIndex::Interest& interest,
                  XmlDocumentIndex& index)
      : m_document(document), m_interest(interest), m_index(index),
        m_unitSize(index.m_encodingForm.unitSize) {}

  [[nodiscard]] std::expected<void, Error> run() {
    // The parser is shared by the whole thread, and the interest predicates run inside its
    // handlers, so a predicate must not build another index.
    m_parser = reusableParser(kNameSeparator);
    if (m_parser == nullptr) {
      return std::unexpected(parserCreationError());
    }
    // Room for a typical sidecar's description, so that the vectors rarely grow.
    m_index.m_attributes.reserve(64);
    m_index.m_bindings.reserve(16);
    m_rawAttributes.reserve(64);
    m_open.reserve(32);
    m_scopeStack.reserve(32);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlIndexBuilder::onStartElement,
                          &XmlIndexBuilder::onEndElement);
    // No handler is set for the end of a namespace; endElement restores the scope itself.
    XML_SetStartNamespaceDeclHandler(m_parser, &XmlIndexBuilder::onStartNamespace);
    XML_SetStartDoctypeDeclHandler(m_parser, &XmlIndexBuilder::onStartDoctype);
    const bool parsed = parseWholeDocument(m_parser, m_document);
    // Tested before the parse result, because stopping the parser makes the parse fail too, and
    // expat's own error would only say that it was aborted.
    if (m_unlocatable) {
      return std::unexpected(m_unlocatableError);
    }
    if (!parsed) {
      return std::unexpected(expatError(m_parser));
    }
    return {};
  }

private:
  static void XMLCALL onStartElement(void* self, const XML_Char* name, const XML_Char** atts) {
    static_cast<XmlIndexBuilder*>(self)->startElement(name, atts);
  }
  static void XMLCALL onEndElement(void* self, const XML_Char*) {
    static_cast<XmlIndexBuilder*>(self)->endElement();
  }
  static void XMLCALL onCharacterData(void* self, const XML_Char* text, int length) {
    static_cast<XmlIndexBuilder*>(self)->characterData(
        std::string_view(text, static_cast<std::size_t>(length)));
  }
  static void XMLCALL onStartNamespace(void* self, const XML_Char* prefix, const XML_Char* uri) {
    // Expat passes a null prefix for the default namespace and a null URI when a declaration
    // removes it; both become empty strings here.
    static_cast<XmlIndexBuilder*>(self)->startNamespace(prefix != nullptr ? prefix : "",
                                                        uri != nullptr ? uri : "");
  }
  static void XMLCALL onStartDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*,
                                     int) {
    static_cast<XmlIndexBuilder*>(self)->m_index.m_hasDocumentType = true;
  }

  // A document type may declare default attributes and entities, whose markup has no place of its
  // own in the tags. It comes before the root element, so such a document ends up with no recorded
  // elements, though expat still checks it to its end.
  [[nodiscard]] bool indexing() const { return !m_index.m_hasDocumentType && !m_unlocatable; }

  void startNamespace(std::string_view prefix, std::string_view uri) {
    if (!indexing()) {
      return;
    }
    // Expat reports a tag's declarations before the tag itself. Each binding points to the one
    // before it: two declarations on the root become binding 0 without a parent and binding 1 with
    // parent 0, and m_scope is then 1.
    m_index.m_bindings.push_back({intern(prefix), intern(uri), m_scope});
    m_scope = m_index.m_bindings.size() - 1;
  }

  void startElement(const XML_Char* name, const XML_Char** atts) {
    if (!indexing()) {
      return;
    }
    // Saves the parent's scope, then adopts the one that this tag's declarations have built. It
    // must happen for skipped elements too, since endElement pops once for each of them.
    m_scopeStack.push_back(m_committedScope);
    m_committedScope = m_scope;
    if (!isOfInterest(name, atts)) {
      m_open.push_back(kNotRecorded);
      return;
    }
    const XML_Index offset = XML_GetCurrentByteIndex(m_parser);
    const int length = XML_GetCurrentByteCount(m_parser);
    XmlElement element;
    if (offset < 0 || length <= 0 ||
        !scanStartTag(static_cast<std::size_t>(offset), static_cast<std::size_t>(length),
                      element.startTag)) {
      markUnlocatable();
      return;
    }
    splitName(name, element.namespaceURI, element.localName);
    element.firstAttribute = m_index.m_attributes.size();
    // Walks the scanned attributes beside expat's, both in document order. For <a xmlns:x="u"
    // x:b="1" c="2"> the scan has three entries and expat two: the declaration is skipped, then
    // x:b and c find their partners.
    auto raw = m_rawAttributes.begin();
    const auto skipDeclarations = [&] {
      while (raw != m_rawAttributes.end() && raw->isNamespaceDeclaration) {
        ++raw;
      }
    };
    for (const XML_Char** pair = atts; pair[0] != nullptr; pair += 2) {
      skipDeclarations();
      // Too few scanned attributes here, or some left over after the loop, mean that the spans
      // cannot be assigned reliably.
      if (raw == m_rawAttributes.end()) {
        markUnlocatable();
        return;
      }
      XmlAttribute attribute;
      splitName(pair[0], attribute.namespaceURI, attribute.localName);
      attribute.qualifiedName = raw->qualifiedName;
      attribute.value = raw->value;
      if (wantsValue(attribute.namespaceURI, attribute.localName)) {
        // Expat's value is UTF-8 with references resolved, so &amp; is kept as &, while the span
        // above still covers the raw bytes.
        attribute.keptValue = keep(pair[1]);
      }
      m_index.m_attributes.push_back(attribute);
      ++raw;
    }
    skipDeclarations();
    if (raw != m_rawAttributes.end()) {
      markUnlocatable();
      return;
    }
    // The attributes of one element lie side by side, because they are all added before a child's
    // tag is reported. With 5 stored before and 3 added, the element gets first 5 and count 3.
    element.attributeCount = m_index.m_attributes.size() - element.firstAttribute;
    element.namespaceScope = m_scope;
    if (wantsValue(element.namespaceURI, element.localName)) {
      // The text starts empty and grows in characterData while the element is open.
      element.keptValue = keep("");
      // Text is only gathered inside kept elements; elsewhere expat need not
      // report it at all.
      if (m_openKept.empty()) {
        XML_SetCharacterDataHandler(m_parser, &XmlIndexBuilder::onCharacterData);
      }
      m_openKept.push_back(element.keptValue);
    }
    // An index rather than a pointer, since m_elements may move its contents as it grows.
    m_open.push_back(m_index.m_elements.size());
    m_index.m_elements.push_back(element);
  }

  [[nodiscard]] bool isOfInterest(const XML_Char* name, const XML_Char** atts) const {
    const auto [uri, local] = splitExpandedName(name);
    if (wantsElement(uri, local) || wantsValue(uri, local)) {
      return true;
    }
    for (const XML_Char** pair = atts; pair[0] != nullptr; pair += 2) {
      const auto [attributeURI, attributeLocal] = splitExpandedName(pair[0]);
      if (wantsValue(attributeURI, attributeLocal)) {
        return true;
      }
    }
    return false;
  }

  [[nodiscard]] bool wantsElement(std::string_view uri, std::string_view local) const {
    return m_interest.element && m_interest.element(uri, local);
  }

  [[nodiscard]] bool wantsValue(std::string_view uri, std::string_view local) const {
    return m_interest.value && m_interest.value(uri, local);
  }

  void endElement() {
    if (!indexing()) {
      return;
    }
    const std::size_t recorded = m_open.back();
    m_open.pop_back();
    // Back to the parent's scope, so that a following sibling does not see this element's
    // declarations. The bindings themselves stay in the index for the elements that refer to them.
    m_committedScope = m_scopeStack.back();
    m_scopeStack.pop_back();
    m_scope = m_committedScope;
    if (recorded == kNotRecorded) {
      return;
    }
    XmlElement& element = m_index.m_elements[recorded];
    if (element.keptValue != XmlAttribute::kNotKept) {
      // Elements close in reverse order, so the last entry is this element's own.
      m_openKept.pop_back();
      if (m_openKept.empty()) {
        XML_SetCharacterDataHandler(m_parser, nullptr);
      }
    }
    const std::size_t contentStart = element.startTag.bytes.end();
    // An empty tag has no end tag to look for; its content is a span of length zero right behind
    // it.
    if (element.startTag.selfClosing) {
      element.content = {contentStart, 0};
      return;
    }
    const XML_Index offset = XML_GetCurrentByteIndex(m_parser);
    const auto endTag = static_cast<std::size_t>(offset);
    // The reported place is accepted only if "</" stands there. In <a>hi</a> the start tag ends at
    // 3 and the end tag begins at 5, which gives the content offset 3 and length 2.
    if (offset < 0 || endTag < contentStart || unitAt(endTag) != U'<' ||
        unitAt(endTag + m_unitSize) != U'/') {
      markUnlocatable();
      return;
    }
    element.content = {contentStart, endTag - contentStart};
  }

  void characterData(std::string_view text) {
    if (!indexing()) {
      return;
    }
    // Text counts for every open kept element: with both wanted, <a>x<b>y</b></a> keeps "xy" for a
    // and "y" for b. Expat may deliver one text in several pieces, hence the append.
    for (const std::size_t kept : m_openKept) {
      m_index.m_keptValues[kept].append(text);
    }
  }

  [[nodiscard]] std::size_t keep(std::string_view value) {
    m_index.m_keptValues.emplace_back(value);
    return m_index.m_keptValues.size() - 1;
  }

  // Expat's strings last only for the callback, so names are copied into storage that the index
  // owns.
  [[nodiscard]] std::string_view intern(std::string_view name) { return m_index.storeName(name); }

  void splitName(std::string_view expanded, std::string_view& uri, std::string_view& local) {
    const auto [expandedURI, expandedLocal] = splitExpandedName(expanded);
    // The attributes of a tag mostly share one namespace.
    if (expandedURI != m_lastURI) {
      // The view points into the index's storage, so it can be shared by later names with the same
      // URI without another copy.
      m_lastURI = intern(expandedURI);
    }
    uri = m_lastURI;
    local = intern(expandedLocal);
  }

  // The message is composed at once, while the parser still stands at the markup concerned.
  void markUnlocatable() {
    m_unlocatable = true;
    const std::error_code code = XmlErrc::unlocatableMarkup;
    m_unlocatableError = Error(
        code, "line " + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column " +
                  std::to_string(XML_GetCurrentColumnNumber(m_parser) + 1) + ": " + code.message());
    // Expat may still deliver a callback after the stop, such as the end of an empty tag.
    // indexing() is false by then, so endElement does not pop stacks that lack this element's
    // entry.
    XML_StopParser(m_parser, XML_FALSE);
  }

  [[nodiscard]] char32_t unitAt(std::size_t offset) const {
    return m_index.m_encodingForm.unitAt(m_document, offset);
  }

  // Compares code units, so one ASCII literal serves each encoding form; "xmlns" must span 5 bytes
  // in one-byte forms and 10 in UTF-16.
  [[nodiscard]] bool unitsEqual(ByteSpan span, std::string_view ascii) const {
    if (span.length != ascii.size() * m_unitSize) {
      return false;
    }
    for (std::size_t i = 0; i < ascii.size(); ++i) {
      if (unitAt(span.offset + i * m_unitSize) != static_cast<unsigned char>(ascii[i])) {
        return false;
      }
    }
    return true;
  }

  [[nodiscard]] bool isNamespaceDeclaration(ByteSpan qualifiedName) const {
    constexpr std::string_view kXmlns = "xmlns";
    if (unitsEqual(qualifiedName, kXmlns)) {
      return true;
    }
    // The prefix covers the colon, and at least one more unit must follow it: xmlns:x is a
    // declaration, xmlnsx is not.
    const std::size_t prefixLength = (kXmlns.size() + 1) * m_unitSize;
    return qualifiedName.length > prefixLength &&
           unitsEqual({qualifiedName.offset, prefixLength}, "xmlns:");
  }

  // Reads the start tag that expat reported at [offset, offset + length):
  // its name, each attribute's name and quoted value, and how it ends.
  [[nodiscard]] bool scanStartTag(std::size_t offset, std::size_t length, XmlStartTag& tag) {
    m_rawAttributes.clear();
    const std::size_t end = offset + length;
    if (end > m_document.size() || unitAt(offset) != U'<') {
      return false;
    }
    // Reads stop at the end of the tag, not of the document, so a failed match cannot run on into
    // the content.
    const auto within = [&](std::size_t position) { return position + m_unitSize <= end; };
    const auto at = [&](std::size_t position) -> char32_t {
      return within(position) ? unitAt(position) : 0;
    };
    const auto skipSpace = [&](std::size_t position) {
      while (within(position) && isXmlSpace(at(position))) {
        position += m_unitSize;
      }
      return position;
    };
    tag.bytes = {offset, length};
    std::size_t position = offset + m_unitSize;
    const std::size_t nameStart = position;
    // The slash ends the name as well, because <a/> has no space before it.
    while (within(position) && !isXmlSpace(at(position)) && at(position) != U'>' &&
           at(position) != U'/') {
      position += m_unitSize;
    }
    tag.qualifiedName = {nameStart, position - nameStart};
    tag.endOfAttributes = position;
    for (;;) {
      const std::size_t spaceStart = position;
      position = skipSpace(position);
      const char32_t next = at(position);
      if (next == U'>') {
        // The tag must close exactly where expat said it does; otherwise the scan and the parser
        // disagree.
        return position + m_unitSize == end;
      }
      if (next == U'/') {
        tag.selfClosing = true;
        tag.emptyTagClose = position;
        return at(position + m_unitSize) == U'>' && position + 2 * m_unitSize == end;
      }
      // Zero means that the tag ran out, and an attribute must be set apart by white space from
      // what precedes it.
      if (next == 0 || position == spaceStart) {
        return false;
      }
      const std::size_t attributeStart = position;
      while (within(position) && !isXmlSpace(at(position)) && at(position) != U'=') {
        position += m_unitSize;
      }
      const ByteSpan qualifiedName{attributeStart, position - attributeStart};
      position = skipSpace(position);
      if (at(position) != U'=') {
        return false;
      }
      position = skipSpace(position + m_unitSize);
      const char32_t quote = at(position);
      if (quote != U'"' && quote != U'\'') {
        return false;
      }
      position += m_unitSize;
      const std::size_t valueStart = position;
      // Only the opening quote's own kind ends the value, so in "it's > 1" neither the apostrophe
      // nor the angle bracket does.
      while (within(position) && at(position) != quote) {
        position += m_unitSize;
      }
      if (!within(position)) {
        return false;
      }
      m_rawAttributes.push_back({qualifiedName,
                                 {valueStart, position - valueStart},
                                 isNamespaceDeclaration(qualifiedName)});
      position += m_unitSize;
      // These fields are overwritten for each attribute, so the last one's remain. For <a b="1"/>
      // at offset 0 the value is at 6, the attributes end at 8, the space before the last is at 2
      // with length 1, and the closing "/>" begins at 8.
      tag.endOfAttributes = position;
      tag.spaceBeforeLastAttribute = {spaceStart, attributeStart - spaceStart};
      tag.lastQuote = static_cast<char>(quote);
      ++tag.attributeCount;
    }
  }

  std::string_view m_document;
  // Both references must outlive the builder; build keeps their targets alive while run is
  // working.
  const XmlDocumentIndex::Interest& m_interest;
  XmlDocumentIndex& m_index;
  std::size_t m_unitSize;
  XML_Parser m_parser = nullptr;
  std::vector<RawAttribute> m_rawAttributes;
  // m_open has one entry for each open element, recorded or not, while m_openKept holds places in
  // m_keptValues for the kept ones only.
  std::vector<std::size_t> m_open;
  std::vector<std::size_t> m_openKept;
  std::vector<std::size_t> m_scopeStack;
  // m_scope runs ahead while a tag's declarations arrive; m_committedScope is the scope of the
  // innermost open element.
  std::size_t m_scope = XmlElement::kNoScope;
  std::size_t m_committedScope = XmlElement::kNoScope;
  std::string_view m_lastURI;
  bool m_unlocatable = false;
  Error m_unlocatableError;
};

std::expected<XmlDocumentIndex, Error> XmlDocumentIndex::build(std::string_view document,
                                                               const Interest& interest) {
  XmlDocumentIndex index;
  index.m_encodingForm = detectEncodingForm(document);
  XmlIndexBuilder builder(document, interest, index);
  if (auto built = builder.run(); !built) {
    return std::unexpected(std::move(built.error()));
  }
  return index;
}

// Copies the name into a chunk that never grows, so the returned view stays valid when chunks are
// added. With 1000 of 1024 bytes used, a name of 30 bytes opens a new chunk and the last 24 bytes
// stay unused; a name of 1500 bytes gets a chunk of its own size.
std::string_view XmlDocumentIndex::storeName(std::string_view name) {
  constexpr std::size_t kChunkSize = 1024;
  if (name.empty()) {
    return {};
  }
  if (m_nameChunks.empty() || m_nameChunkSize - m_nameChunkUsed < name.size()) {
    m_nameChunkSize = std::max(kChunkSize, name.size());
    m_nameChunks.push_back(std::make_unique_for_overwrite<char[]>(m_nameChunkSize));
    m_nameChunkUsed = 0;
  }
  char* stored = m_nameChunks.back().get() + m_nameChunkUsed;
  std::ranges::copy(name, stored);
  m_nameChunkUsed += name.size();
  return {stored, name.size()};
}

// The element must come from this same index, as its range is not checked here.
std::span<const XmlAttribute> XmlDocumentIndex::attributes(const XmlElement& element) const {
  return std::span(m_attributes).subspan(element.firstAttribute, element.attributeCount);
}

std::string_view XmlDocumentIndex::keptValue(std::size_t keptValue) const {
  // An index beyond the list gives an empty view, which looks the same as a kept value that is
  // empty.
  if (keptValue >= m_keptValues.size()) {
    return {};
  }
  return m_keptValues[keptValue];
}

std::optional<std::string_view>
XmlDocumentIndex::namespaceForPrefix(const XmlElement& element, std::string_view prefix) const {
  for (std::size_t scope = element.namespaceScope; scope != XmlElement::kNoScope;
       scope = m_bindings[scope].parent) {
    const Binding& binding = m_bindings[scope];
    if (binding.prefix != prefix) {
      continue;
    }
    // An empty URI is a declaration that takes the binding back, as xmlns="" does. The search ends
    // here so that an outer binding of the same prefix does not show through.
    if (binding.namespaceURI.empty()) {
      return std::nullopt;
    }
    return binding.namespaceURI;
  }
  // Reached only when the chain holds no binding for the prefix.
  if (prefix == kXmlPrefix) {
    return kXmlNamespaceURI;
  }
  return std::nullopt;
}

} // namespace quillmere
