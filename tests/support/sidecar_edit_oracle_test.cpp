/*
 * Feeds the oracle small documents with known edits and checks which ones it accepts. The first
 * test edits the attributes and text of one packet, and the second covers a rating added to a bare
 * Description and Rating elements whose content is replaced.
 */
#include "sidecar_edit_oracle.h"

#include <gtest/gtest.h>

namespace quillmere::testing_support {
namespace {

constexpr const char* kDescription =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmp:Rating=\"2\" xmp:Label=\"Red\"/>\n"
    "</rdf:RDF></x:xmpmeta>";

// Only the first occurrence is replaced. The searched text must be present, because replace throws
// std::out_of_range when find returns npos.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

struct Case {
  const char* what;
  std::string updated;
  bool allowed;
};

TEST(SidecarEditOracleTest, AcceptsOnlyRatingEdits) {
  const std::string original = kDescription;
  // Every case is judged against the digit 4, so a valid rating of 5 is still refused. The quote
  // style case has the right value and fails only on its quotes, and the whitespace case shows
  // that line endings are compared as raw bytes.
  const Case cases[] = {
      {"unchanged", original, true},
      {"rating value", replaced(original, "Rating=\"2\"", "Rating=\"4\""), true},
      {"wrong digit", replaced(original, "Rating=\"2\"", "Rating=\"5\""), false},
      {"other value", replaced(original, "Red", "Blue"), false},
      {"quote style", replaced(original, "Rating=\"2\"", "Rating='4'"), false},
      {"whitespace", replaced(original, ">\n</rdf", ">\r\n</rdf"), false},
      {"added attribute",
       replaced(original, " xmp:Label", " xmp:Label=\"x\" foo:Rating=\"4\" xmp:Label"), false},
      {"attribute dropped", replaced(original, " xmp:Label=\"Red\"", ""), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(disallowedEdit(original, c.updated, '4').empty(), c.allowed) << c.what;
}

TEST(SidecarEditOracleTest, AcceptsAddedRatingAndOpenedElements) {
  const std::string bare = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                           "<rdf:Description rdf:about=\"\"/></rdf:RDF>";
  const std::string added =
      replaced(bare, "rdf:about=\"\"",
               "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"");
  EXPECT_EQ(disallowedEdit(bare, added, '3'), "");
  // The added declaration now has another URI, so it no longer counts as a permitted addition.
  EXPECT_NE(disallowedEdit(bare, replaced(added, "ns.adobe.com/xap", "example.com/xap"), '3'), "");

  // The first Rating must open up to hold the digit, while the second has its spaces and CDATA
  // section replaced by it.
  const std::string element = "<r xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Rating/>"
                              "<xmp:Rating> <![CDATA[1]]> </xmp:Rating></r>";
  const std::string opened = "<r xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
                             "<xmp:Rating>3</xmp:Rating><xmp:Rating>3</xmp:Rating></r>";
  EXPECT_EQ(disallowedEdit(element, opened, '3'), "");
  EXPECT_NE(disallowedEdit(element, replaced(opened, ">3<", ">33<"), '3'), "");
}

} // namespace
} // namespace quillmere::testing_support
