/*
 * Runs updateSidecarDocument over a table of whole XMP documents and compares the output byte for
 * byte, so a change to anything but the rating fails a case. Each case pairs a document and a
 * requested rating with one of three outcomes: new bytes, nothing to write, or an error. The
 * parameterized test takes one case at a time and leaves the checking to expectOutcome, first for
 * the document as given and then, unless the case opts out, for UTF-16 copies in both byte orders.
 */
#include "core/platform/file_error.h"
#include "core/sidecar/sidecar_update.h"
#include "core/xml/xml_error.h"
#include "xmp_test_support.h"

#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

using testing_support::toUtf16;

const std::string kXmp = "http://ns.adobe.com/xap/1.0/";
const std::string kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// The document that a new sidecar receives.
std::string newSidecar(char digit) {
  // The layout matters beyond its looks, because the Truncated case cuts it by position: substr(0,
  // 200) ends in the indentation before xmlns:xmp, inside the start tag of the description, and so
  // leaves an unfinished document.
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         "  <rdf:RDF xmlns:rdf=\"" +
         kRdf +
         "\">\n"
         "    <rdf:Description\n"
         "      rdf:about=\"\"\n"
         "      xmlns:xmp=\"" +
         kXmp +
         "\"\n"
         "      xmp:Rating=\"" +
         std::string(1, digit) +
         "\">\n"
         "    </rdf:Description>\n"
         "  </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

// An xpacket around \p body, which stands inside rdf:RDF.
std::string packet(const std::string& body) {
  // The three bytes in begin are U+FEFF in UTF-8. Here they are content of the processing
  // instruction, not a mark at the start of the document, and must come back unchanged.
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"" +
         kRdf + "\">\n" + body +
         "\n </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

// A description with the XMP basic namespace bound to xmp and \p rest after it.
std::string xmpDescription(const std::string& rest) {
  // The start tag is left open, so rest has to close it and end the element. It may also run on:
  // the cases with two ratings put a whole second description into it.
  return "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"" + kXmp + "\"" + rest;
}

const Error kDocumentType(SidecarErrc::cannotUpdateSafely,
                          "This XMP document cannot be safely updated.");
const Error kNoDescription(SidecarErrc::noDescription, "Existing XMP could not be safely updated.");
const Error kBadRating(SidecarErrc::invalidRating, "Choose a rating from 1 to 5.");
const Error kCorruptFile(FileErrc::corruptFile,
                         "The file could not be read because its content is not in the "
                         "expected format.");
const Error kAnyXmlError(xmlErrorCode(0), "");
// The text stays empty because expectOutcome looks only at the code of an XML error. The codes
// used below are Expat's: 3 is XML_ERROR_NO_ELEMENTS and 27 is XML_ERROR_UNBOUND_PREFIX.
Error xmlError(int code) {
  return Error(xmlErrorCode(code), "");
}

struct UpdateCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  std::string name;
  std::string document;
  std::int64_t rating;
  /// The whole document expected; empty when nothing is to be written.
  std::string expected;
  /// Expected failure; for XML errors a code of 0 stands for any code and the
  /// message is not compared.
  std::optional<Error> error = std::nullopt;
  /// Also run the case with the document and expectation in UTF-16.
  bool alsoInUtf16 = true;
};

void PrintTo(const UpdateCase& c, std::ostream* out) {
  *out << c.name;
}

// Document and expectation are passed apart from the case so that they can be in another encoding;
// the rating, the error and the kind of outcome still come from c.
void expectOutcome(const UpdateCase& c, const std::string& document, const std::string& expected) {
  const auto result = updateSidecarDocument(document, c.rating);
  if (c.error) {
    // ASSERT leaves the function when the update wrongly succeeds, since the lines below read an
    // error that would not be there.
    ASSERT_FALSE(result.has_value()) << "written:\n" << result->value_or("(nothing)");
    // For kAnyXmlError this is the whole check. Errors of other categories must also match in full
    // below, text included.
    EXPECT_EQ(result.error().code.category(), c.error->code.category()) << result.error().message;
    if (c.error->code.category() != xmlCategory()) {
      EXPECT_EQ(result.error(), *c.error);
    } else if (c.error->code.value() != 0) {
      EXPECT_EQ(result.error().code, c.error->code) << result.error().message;
    }
    return;
  }
  ASSERT_TRUE(result.has_value()) << result.error().message;
  // Success without a document is an outcome of its own, not the same as returning the input
  // again: asking for 3 where the rating is 3 must give an empty optional, not a copy.
  if (c.expected.empty()) {
    EXPECT_FALSE(result->has_value()) << "written:\n" << **result;
    return;
  }
  ASSERT_TRUE(result->has_value()) << "nothing written";
  EXPECT_EQ(**result, expected);
}

class SidecarUpdateTest : public testing::TestWithParam<UpdateCase> {};

TEST_P(SidecarUpdateTest, ChangesOnlyTheRating) {
  const UpdateCase& c = GetParam();
  expectOutcome(c, c.document, c.expected);
  // The cases that opt out are tied to their bytes. The Latin-1 document, for one, declares
  // ISO-8859-1 and holds the single byte E9, so a UTF-16 copy would contradict its own
  // declaration.
  if (!c.alsoInUtf16) {
    return;
  }
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "UTF-16BE" : "UTF-16LE");
    // Converting the expectation like the input means that a new rating must be written in the
    // document's own encoding and byte order. An empty expectation stays empty, since it stands
    // for no output at all.
    expectOutcome(c, toUtf16(c.document, bigEndian),
                  c.expected.empty() ? "" : toUtf16(c.expected, bigEndian));
  }
}

// The first cases fix how existing values are read and when they change. Spaces around a number
// are allowed: " 4.5 " stays for a request of 4 and becomes 5 for a request of 5. Values are
// judged together: with 2 and 4 a request for 3 writes nothing, while 2 and 1 both become 3. The
// values -1, NaN and -inf count as lower than the ratings requested. One unreadable value fails
// the whole update, so "4 stars" gives kCorruptFile even beside a 5 that would otherwise have
// settled the matter.
std::vector<UpdateCase> updateCases() {
  // Ratings are told apart by namespace, not by local name. The 50 and 75 under this one must not
  // count as higher than the 2 requested.
  const std::string ms = " xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0/\"";
  // Element text is joined before it is read: 1 followed by a CDATA section holding 2 counts as
  // 12, so a request for 3 writes nothing. A missing rating is added at the end of the first
  // description's start tag, with the quotes and line breaks of its neighbours. The prefix is xmp,
  // or quillmere1 if xmp means something else, or quillmere2 if both do; one already bound to the
  // XMP namespace needs no new declaration. An unprefixed attribute is in no namespace, even under
  // a default one, so Rating="9" does not count.
  return {
      // Existing ratings: never lowered, every one raised together.
      {"NewSidecarRaised", newSidecar('3'), 4, newSidecar('4')},
      {"NewSidecarKeptAtSameRating", newSidecar('3'), 3, ""},
      {"NewSidecarKeptAtLowerRating", newSidecar('3'), 2, ""},
      {"DecimalWithSpacesIsHigher", packet(xmpDescription(" xmp:Rating=\" 4.5 \"/>")), 4, ""},
      {"DecimalWithSpacesRaised", packet(xmpDescription(" xmp:Rating=\" 4.5 \"/>")), 5,
       packet(xmpDescription(" xmp:Rating=\"5\"/>"))},
      {"RejectedOverwritten", packet(xmpDescription(" xmp:Rating=\"-1\"/>")), 1,
       packet(xmpDescription(" xmp:Rating=\"1\"/>"))},
      {"NanOverwritten", packet(xmpDescription(" xmp:Rating=\"NaN\"/>")), 1,
       packet(xmpDescription(" xmp:Rating=\"1\"/>"))},
      {"MinusInfinityOverwritten", packet(xmpDescription(" xmp:Rating=\"-inf\"/>")), 2,
       packet(xmpDescription(" xmp:Rating=\"2\"/>"))},
      {"InfinityKept", packet(xmpDescription(" xmp:Rating=\"Infinity\"/>")), 5, ""},
      {"HexadecimalKept", packet(xmpDescription(" xmp:Rating=\"0x5\"/>")), 5, ""},
      {"CharacterReferenceReadAndReplaced",
       packet(xmpDescription(" xmp:Rating=\"&#50;\" xmp:Label=\"&amp;&#xA;\"/>")), 3,
       packet(xmpDescription(" xmp:Rating=\"3\" xmp:Label=\"&amp;&#xA;\"/>"))},
      {"EmptyValueIsCorrupt", packet(xmpDescription(" xmp:Rating=\"\"/>")), 3, "", kCorruptFile},
      {"WordIsCorrupt", packet(xmpDescription(" xmp:Rating=\"three\"/>")), 3, "", kCorruptFile},
      {"CorruptBesideHigherValue",
       packet(xmpDescription("><xmp:Rating>5</xmp:Rating></rdf:Description>\n" +
                             xmpDescription(" xmp:Rating=\"4 stars\"/>"))),
       3, "", kCorruptFile},
      {"OneOfTwoHigher",
       packet(xmpDescription(" xmp:Rating=\"2\"/>\n" + xmpDescription(" xmp:Rating=\"4\"/>"))), 3,
       ""},
      {"BothLowerBothRaised",
       packet(xmpDescription(" xmp:Rating=\"2\"/>\n" + xmpDescription(" xmp:Rating=\"1\"/>"))), 3,
       packet(xmpDescription(" xmp:Rating=\"3\"/>\n" + xmpDescription(" xmp:Rating=\"3\"/>")))},
      {"OtherRatingsNeitherReadNorChanged",
       packet(xmpDescription(ms + " MicrosoftPhoto:Rating=\"50\" xmp:Rating=\"1\">\n"
                                  "   <MicrosoftPhoto:Rating>75</MicrosoftPhoto:Rating>\n"
                                  "  </rdf:Description>")),
       2,
       packet(xmpDescription(ms + " MicrosoftPhoto:Rating=\"50\" xmp:Rating=\"2\">\n"
                                  "   <MicrosoftPhoto:Rating>75</MicrosoftPhoto:Rating>\n"
                                  "  </rdf:Description>"))},
      {"OtherPrefixBoundToXmp",
       packet("  <rdf:Description xmlns:xap='" + kXmp + "' xap:Rating='1'/>"), 3,
       packet("  <rdf:Description xmlns:xap='" + kXmp + "' xap:Rating='3'/>")},

      // Rating elements: the whole content becomes the digit.
      {"ElementContentReplaced",
       packet(xmpDescription(">\n   <xmp:Rating>2</xmp:Rating>\n  </rdf:Description>")), 3,
       packet(xmpDescription(">\n   <xmp:Rating>3</xmp:Rating>\n  </rdf:Description>"))},
      {"ElementWithCommentAndCdata",
       packet(xmpDescription(">\n   <xmp:Rating><!-- 9 -->\n  <![CDATA[2]]>\n</xmp:Rating>"
                             "<?pi 9?>\n  </rdf:Description>")),
       3, packet(xmpDescription(">\n   <xmp:Rating>3</xmp:Rating><?pi 9?>\n  </rdf:Description>"))},
      {"ElementTextJoinedAcrossCdata",
       packet(xmpDescription("><xmp:Rating>1<![CDATA[2]]></xmp:Rating></rdf:Description>")), 3, ""},
      {"EmptyElementIsCorrupt", packet(xmpDescription("><xmp:Rating/></rdf:Description>")), 3, "",
       kCorruptFile},
      {"NestedRatingElementsReplacedFromOutside",
       packet(xmpDescription("><xmp:Rating> <xmp:Rating xmp:Rating='0'>1</xmp:Rating> "
                             "</xmp:Rating></rdf:Description>")),
       3, packet(xmpDescription("><xmp:Rating>3</xmp:Rating></rdf:Description>"))},
      {"DefaultNamespaceElement",
       packet("  <rdf:Description><Rating xmlns=\"" + kXmp + "\">2</Rating></rdf:Description>"), 4,
       packet("  <rdf:Description><Rating xmlns=\"" + kXmp + "\">4</Rating></rdf:Description>")},

      // No rating: one attribute on the first description, written like its
      // neighbours, with a declaration only when the prefix is not in scope.
      {"AddedWithDeclaration",
       packet("  <rdf:Description rdf:about=\"\"\n"
              "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
              "  </rdf:Description>"),
       3,
       packet("  <rdf:Description rdf:about=\"\"\n"
              "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
              "    xmlns:xmp=\"" +
              kXmp +
              "\"\n"
              "    xmp:Rating=\"3\">\n"
              "  </rdf:Description>")},
      {"AddedUnderPrefixOfAncestor",
       "<rdf:RDF xmlns:rdf='" + kRdf + "' xmlns:xmp='" + kXmp +
           "'>\r\n\t<rdf:Description\r\n\t\trdf:about=''\r\n\t\txmp:Label='x'/>\r\n</rdf:RDF>\r\n",
       2,
       "<rdf:RDF xmlns:rdf='" + kRdf + "' xmlns:xmp='" + kXmp +
           "'>\r\n\t<rdf:Description\r\n\t\trdf:about=''\r\n\t\txmp:Label='x'\r\n\t\txmp:Rating='2'"
           "/"
           ">\r\n</rdf:RDF>\r\n"},
      {"AddedToBareDescription", packet("  <rdf:Description>\n  </rdf:Description>"), 5,
       packet("  <rdf:Description xmlns:xmp=\"" + kXmp +
              "\" xmp:Rating=\"5\">\n  </rdf:Description>")},
      {"AddedBeforeSpaceOfTagEnd", packet("  <rdf:Description rdf:about='' />"), 1,
       packet("  <rdf:Description rdf:about='' xmlns:xmp='" + kXmp + "' xmp:Rating='1' />")},
      {"XmpBoundElsewhereGivesQuillmere1",
       packet("  <rdf:Description xmlns:xmp=\"urn:other\" xmp:Rating=\"9\"/>"), 3,
       packet("  <rdf:Description xmlns:xmp=\"urn:other\" xmp:Rating=\"9\" xmlns:quillmere1=\"" +
              kXmp + "\" quillmere1:Rating=\"3\"/>")},
      {"Quillmere1BoundElsewhereGivesQuillmere2",
       "<rdf:RDF xmlns:rdf='" + kRdf +
           "' xmlns:quillmere1='urn:b'><rdf:Description xmlns:xmp='urn:a'/></rdf:RDF>",
       3,
       "<rdf:RDF xmlns:rdf='" + kRdf +
           "' xmlns:quillmere1='urn:b'><rdf:Description xmlns:xmp='urn:a' xmlns:quillmere2='" +
           kXmp + "' quillmere2:Rating='3'/></rdf:RDF>"},
      {"Quillmere1BoundToXmpIsUsed",
       "<rdf:RDF xmlns:rdf='" + kRdf + "' xmlns:quillmere1='" + kXmp +
           "'><rdf:Description xmlns:xmp='urn:a'/></rdf:RDF>",
       3,
       "<rdf:RDF xmlns:rdf='" + kRdf + "' xmlns:quillmere1='" + kXmp +
           "'><rdf:Description xmlns:xmp='urn:a' quillmere1:Rating='3'/></rdf:RDF>"},
      {"UnprefixedAttributeIsNoRating",
       packet("  <rdf:Description xmlns=\"" + kXmp + "\" Rating=\"9\"/>"), 3,
       packet("  <rdf:Description xmlns=\"" + kXmp + "\" Rating=\"9\" xmlns:xmp=\"" + kXmp +
              "\" xmp:Rating=\"3\"/>")},
      {"OnlyFirstDescription",
       packet("  <rdf:Description rdf:about=\"\"/>\n  <rdf:Description rdf:about=\"\"/>"), 4,
       packet("  <rdf:Description rdf:about=\"\" xmlns:xmp=\"" + kXmp +
              "\" xmp:Rating=\"4\"/>\n  <rdf:Description rdf:about=\"\"/>")},

      // Refusals.
      {"DocumentTypeRefused", "<!DOCTYPE x:xmpmeta>\n" + newSidecar('5'), 3, "", kDocumentType},
      {"DocumentTypeWithInternalSubsetRefused",
       "<!DOCTYPE x:xmpmeta [<!ENTITY r \"2\">]>\n" +
           packet(xmpDescription(" xmp:Rating=\"&r;\"/>")),
       3, "", kDocumentType},
      {"NoDescription", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>", 3, "", kNoDescription},
      {"DescriptionInOtherNamespace", packet("  <rdf:Description xmlns:rdf=\"urn:not-rdf\"/>"), 3,
       "", kNoDescription},
      {"Truncated", newSidecar('2').substr(0, 200), 3, "", kAnyXmlError},
      {"Empty", "", 3, "", kAnyXmlError},
      // The plain parser's error comes first: "no element found", not the
      // unbound prefix that a namespace-aware parser meets earlier.
      {"UnboundPrefixInTruncatedDocument", "<x:xmpmeta><p:x/>", 3, "", xmlError(3)},
      {"UnboundPrefix", packet("  <rdf:Description foo:Rating=\"1\"/>"), 3, "", xmlError(27)},
      {"RatingOutOfRange", newSidecar('1'), 6, "", kBadRating},

      // Bytes that only UTF-8 or single-byte documents hold.
      {"ByteOrderMarkKept", "\xEF\xBB\xBF" + newSidecar('1'), 2, "\xEF\xBB\xBF" + newSidecar('2'),
       std::nullopt, false},
      {"Latin1Kept",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
           packet("  <rdf:Description dc:title=\"caf\xE9\" "
                  "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"/>"),
       2,
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" +
           packet("  <rdf:Description dc:title=\"caf\xE9\" "
                  "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"" +
                  kXmp + "\" xmp:Rating=\"2\"/>"),
       std::nullopt, false},
      {"UnknownEncodingRefused",
       "<?xml version=\"1.0\" encoding=\"EBCDIC-US\"?>\n" + newSidecar('1'), 2, "", kAnyXmlError,
       false},
  };
}

// Failures are reported under the case's name instead of an index, as in
// ChangesOnlyTheRating/NanOverwritten.
INSTANTIATE_TEST_SUITE_P(Documents, SidecarUpdateTest, testing::ValuesIn(updateCases()),
                         [](const auto& caseInfo) { return caseInfo.param.name; });

} // namespace
} // namespace quillmere
