/*
 * Builds an index over small XML documents and checks the spans, kept values and namespace scopes
 * it reports, then the positions given with errors. Form encodes one ASCII text as single bytes or
 * as UTF-16 of either byte order, and decodes the reported spans again, so the same expected
 * strings serve the three encodings. The error test also compares the index with the plain
 * well-formedness check, which lets an unbound prefix pass.
 */
#include "core/xml/xml_document_index.h"
#include "core/xml/xml_well_formed.h"

#include <expat.h>
#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

// The document in one of the three forms the index reads: one byte per
// character, or UTF-16 of either byte order with its byte-order mark.
struct Form {
  // Becomes part of the test's name, where GoogleTest takes only letters, digits and underscores,
  // and has to be unique.
  const char* name;
  // Bytes per code unit. Spans count bytes, so a length of n characters is n * unitSize.
  std::size_t unitSize;
  bool bigEndian;

  [[nodiscard]] std::string encode(std::string_view ascii) const {
    if (unitSize == 1) {
      return std::string(ascii);
    }
    const XmlEncodingForm form{unitSize, bigEndian};
    // The mark shifts what follows by two bytes, so spans must be read against the whole encoded
    // string.
    return (bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2)) +
           form.encodeAscii(ascii);
  }
  // The ASCII text that \p span of \p bytes holds.
  [[nodiscard]] std::string text(std::string_view bytes, ByteSpan span) const {
    std::string out;
    const XmlEncodingForm form{unitSize, bigEndian};
    // The end is exclusive. Stepping by whole units keeps UTF-16 reads aligned, and narrowing each
    // unit to char loses nothing for ASCII text.
    for (std::size_t offset = span.offset; offset < span.end(); offset += unitSize) {
      out.push_back(static_cast<char>(form.unitAt(bytes, offset)));
    }
    return out;
  }
};

class XmlDocumentIndexTest : public testing::TestWithParam<Form> {};

// Compares the resolved namespace, so both <q:b> and <b xmlns='urn:b'> match whatever their
// prefix.
bool isB(std::string_view uri, std::string_view local) {
  return uri == "urn:b" && local == "b";
}
bool isValue(std::string_view uri, std::string_view local) {
  return uri == "urn:v" && local == "v";
}

TEST_P(XmlDocumentIndexTest, LocatesTagsValuesAndScopes) {
  const Form& form = GetParam();
  const std::string document = form.encode(
      "<r xmlns:p='urn:v' xmlns:q=\"urn:b\">\r\n"
      " <q:b a=\"1\"\r\n   p:v = '&#50;&amp;' >x<!--c-->\r\n<p:v>4<![CDATA[<5>]]></p:v></q:b>\r\n"
      " <b xmlns='urn:b' xmlns:p='urn:other'/>\r\n"
      " <skipped><q:b/></skipped>\r\n"
      "</r>");
  const auto index = XmlDocumentIndex::build(document, XmlDocumentIndex::Interest{isB, isValue});
  ASSERT_TRUE(index.has_value()) << index.error().message;
  EXPECT_FALSE(index->hasDocumentType());
  EXPECT_EQ(index->encodingForm().unitSize, form.unitSize);

  const auto& elements = index->elements();
  // In order of their start tags: q:b, the p:v inside it, the b with its own default namespace,
  // and the q:b in skipped. The elements r and skipped match neither predicate and are absent.
  ASSERT_EQ(elements.size(), 4U);
  const XmlElement& first = elements[0];
  EXPECT_EQ(first.localName, "b");
  EXPECT_EQ(form.text(document, first.startTag.qualifiedName), "q:b");
  // The span covers the source as written: the comment, the CDATA markup and the \r\n are still
  // there.
  EXPECT_EQ(form.text(document, first.content), "x<!--c-->\r\n<p:v>4<![CDATA[<5>]]></p:v>");
  EXPECT_EQ(form.text(document, first.startTag.spaceBeforeLastAttribute), "\r\n   ");
  EXPECT_EQ(first.startTag.lastQuote, '\'');
  // The offset lies just behind the last closing quote, so two characters from there are the space
  // and the bracket.
  EXPECT_EQ(form.text(document, {first.startTag.endOfAttributes, 2 * form.unitSize}), " >");
  ASSERT_EQ(index->attributes(first).size(), 2U);
  const XmlAttribute& value = index->attributes(first)[1];
  EXPECT_EQ(value.namespaceURI, "urn:v");
  EXPECT_EQ(form.text(document, value.value), "&#50;&amp;");
  // The span gives the raw text, the kept value the resolved one: &#50; is "2" and &amp; is "&".
  // The attribute a does not match isValue, so its kept value is empty.
  EXPECT_EQ(index->keptValue(value.keptValue), "2&");
  EXPECT_EQ(index->keptValue(index->attributes(first)[0].keptValue), "");

  const XmlElement& inner = elements[1];
  EXPECT_EQ(inner.namespaceURI, "urn:v");
  // Character data and CDATA content are joined into one value.
  EXPECT_EQ(index->keptValue(inner.keptValue), "4<5>");
  EXPECT_EQ(*index->namespaceForPrefix(inner, "p"), "urn:v");

  const XmlElement& rebinding = elements[2];
  EXPECT_EQ(rebinding.namespaceURI, "urn:b");
  EXPECT_TRUE(rebinding.startTag.selfClosing);
  EXPECT_EQ(form.text(document, {rebinding.startTag.emptyTagClose, 2 * form.unitSize}), "/>");
  // The count includes the two xmlns declarations, while attributes() leaves them out.
  EXPECT_EQ(rebinding.startTag.attributeCount, 2U);
  EXPECT_EQ(index->attributes(rebinding).size(), 0U);
  // p is bound anew in this very tag, q is inherited from r, and xml is bound without a
  // declaration. The near miss xmp must stay unbound.
  EXPECT_EQ(*index->namespaceForPrefix(rebinding, "p"), "urn:other");
  EXPECT_EQ(*index->namespaceForPrefix(rebinding, "q"), "urn:b");
  EXPECT_EQ(*index->namespaceForPrefix(rebinding, "xml"), "http://www.w3.org/XML/1998/namespace");
  EXPECT_FALSE(index->namespaceForPrefix(rebinding, "xmp").has_value());

  // Declarations end with their element.
  EXPECT_EQ(*index->namespaceForPrefix(elements[3], "p"), "urn:v");
}

TEST_P(XmlDocumentIndexTest, ReportsErrorsWithLineAndColumn) {
  const Form& form = GetParam();
  const auto unbound = XmlDocumentIndex::build(form.encode("<r>\n <p:x/>\n</r>"), {});
  ASSERT_FALSE(unbound.has_value());
  EXPECT_EQ(unbound.error().code, xmlErrorCode(XML_ERROR_UNBOUND_PREFIX));
  // Columns count characters from one, not bytes: the space is column 1 and the bracket column 2
  // in UTF-16 too.
  EXPECT_EQ(unbound.error().message, "line 2, column 2: unbound prefix");
  // Without namespace processing the same document is well-formed.
  EXPECT_TRUE(checkWellFormed(form.encode("<r>\n <p:x/>\n</r>")).has_value());

  const auto truncated = checkWellFormed(form.encode("<r>\n <x a='1'"));
  // Only the line is fixed here; the column of a cut-off tag is left open.
  ASSERT_FALSE(truncated.has_value());
  EXPECT_TRUE(truncated.error().message.starts_with("line 2, column "))
      << truncated.error().message;

  const auto withType = XmlDocumentIndex::build(form.encode("<!DOCTYPE r><r/>"), {});
  ASSERT_TRUE(withType.has_value());
  EXPECT_TRUE(withType->hasDocumentType());
}

INSTANTIATE_TEST_SUITE_P(Forms, XmlDocumentIndexTest,
                         testing::Values(Form{"Bytes", 1, false}, Form{"Utf16LE", 2, false},
                                         Form{"Utf16BE", 2, true}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
} // namespace quillmere
