// What the numbers in a select's XMP packet and EXIF tags mean as its own rating.
#include "core/metadata/exif_rating.h"
#include "core/metadata/xmp_rating.h"
#include "core/platform/file_error.h"
#include "select_rating_printer.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace quillmere {
namespace {

using testing_support::xmpPacket;

// Declares only the x and rdf prefixes, so the text put inside has to declare any other prefix it
// uses, as the constants below do for xmp.
std::string descriptionWith(std::string_view inside) {
  return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
         "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>" +
         std::string(inside) + "</rdf:RDF></x:xmpmeta>";
}

struct XmpCase {
  const char* name;
  std::string packet;
  // An empty optional means the packet holds no readable rating. SelectRating::none() means it
  // holds one that amounts to no stars, which is still an answer.
  std::optional<SelectRating> expected;
};

// Keeps failure messages to the case's name instead of a dump of its members.
void PrintTo(const XmpCase& xmpCase, std::ostream* out) {
  *out << xmpCase.name;
}

class XmpRatingTest : public ::testing::TestWithParam<XmpCase> {};

// Two layers are unwrapped: the outer one tells a damaged packet from a readable one, the inner
// optional tells whether a rating was found.
TEST_P(XmpRatingTest, ReadsTheRatingAsExportersWriteIt) {
  const auto rating = xmpRating(GetParam().packet);
  ASSERT_TRUE(rating.has_value()) << rating.error().message;
  EXPECT_EQ(*rating, GetParam().expected);
}

TEST(XmpRatingTest, DamagedPacketsNamingARatingAreTheCorruptFileError) {
  // The length is given because the literal contains zero bytes and would otherwise end at the
  // first. Nine characters of two bytes each make 18.
  const std::string utf16Rating("<\0a\0 \0R\0a\0t\0i\0n\0g\0", 18);
  // In turn: a packet that lost its closing tags, one with a document type declaration, one with a
  // stray bracket after its end, and a UTF-16 text, marked by its byte order mark, that breaks off
  // after the word Rating.
  for (const std::string& packet :
       {xmpPacket("3").substr(0, xmpPacket("3").size() - 40), "<!DOCTYPE x>" + xmpPacket("3"),
        xmpPacket("3") + "<", "\xFF\xFE" + utf16Rating}) {
    const auto rating = xmpRating(packet);
    ASSERT_FALSE(rating.has_value()) << packet;
    EXPECT_EQ(rating.error(), corruptFileError()) << packet;
  }
  // Damage elsewhere cannot hide a rating, so there is none to miss.
  for (const std::string& packet :
       {std::string(), std::string("<a>\0</a>", 8), std::string("<a")}) {
    // None of these texts contains the word Rating, so a parse failure is not reported as an
    // error.
    const auto rating = xmpRating(packet);
    ASSERT_TRUE(rating.has_value()) << packet;
    EXPECT_EQ(*rating, std::nullopt) << packet;
  }
}

// The rating as an element instead of an attribute, with spaces around the number that must not
// make it unreadable.
const std::string kElementForm =
    descriptionWith("<rdf:Description rdf:about='' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
                    "<xmp:Rating> 3 </xmp:Rating></rdf:Description>");
// The x in the first description is no number and is passed over, the 2 is taken, and the 5 is no
// longer looked at.
const std::string kTwoDescriptions =
    descriptionWith("<rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='x'/>"
                    "<rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='2'/>"
                    "<rdf:Description xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmp:Rating='5'/>");
// The local name is also Rating, so only comparing the namespace keeps this 75 from being read.
const std::string kOtherNamespace =
    descriptionWith("<rdf:Description xmlns:MicrosoftPhoto='http://ns.microsoft.com/photo/1.0/' "
                    "MicrosoftPhoto:Rating='75'/>");

// A number outside the scale, such as 6, -2 or 2.5, is a rating of none, whereas a text that is no
// number counts as no rating at all. Zero bytes after the end of a packet are padding and must not
// make it count as damaged.
INSTANTIATE_TEST_SUITE_P(
    Packets, XmpRatingTest,
    ::testing::Values(
        XmpCase{"stars", xmpPacket("4"), SelectRating::rated(4)},
        XmpCase{"one", xmpPacket("1"), SelectRating::rated(1)},
        XmpCase{"five_as_decimal", xmpPacket("5.0"), SelectRating::rated(5)},
        XmpCase{"zero_is_none_but_decides", xmpPacket("0"), SelectRating::none()},
        XmpCase{"rejected", xmpPacket("-1"), SelectRating::rejected()},
        XmpCase{"fraction", xmpPacket("2.5"), SelectRating::none()},
        XmpCase{"above_five", xmpPacket("6"), SelectRating::none()},
        XmpCase{"below_rejected", xmpPacket("-2"), SelectRating::none()},
        XmpCase{"not_a_number", xmpPacket("high"), std::nullopt},
        XmpCase{"no_rating", xmpPacket(""), std::nullopt},
        XmpCase{"element_form", kElementForm, SelectRating::rated(3)},
        XmpCase{"first_readable_in_document_order", kTwoDescriptions, SelectRating::rated(2)},
        XmpCase{"other_namespace", kOtherNamespace, std::nullopt},
        XmpCase{"nul_padding", xmpPacket("3") + std::string(40, '\0'), SelectRating::rated(3)},
        XmpCase{"bare_description", descriptionWith("<rdf:Description/>"), std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

struct ExifCase {
  const char* name;
  // Filled in the order rating, percent; either may be absent.
  RatingTags tags;
  SelectRating expected;
};

void PrintTo(const ExifCase& exifCase, std::ostream* out) {
  *out << exifCase.name;
}

class ExifRatingTest : public ::testing::TestWithParam<ExifCase> {};

// A rating that is present decides even when it is 0, so the percent value is looked at only
// without one. There is no error and no empty answer here: nothing usable gives none.
TEST_P(ExifRatingTest, RatingDecidesAndPercentFillsIn) {
  EXPECT_EQ(exifRating(GetParam().tags), GetParam().expected);
}

// From 1 to 100 the expected stars follow the nearest quarter: 12 is closer to 0 and gives one
// star, 13 is closer to 25 and gives two, 62 still belongs to 50 and gives three, 88 belongs to
// 100 and gives five. Exactly 0 and anything above 100 give none.
INSTANTIATE_TEST_SUITE_P(
    Tags, ExifRatingTest,
    ::testing::Values(ExifCase{"none", {}, SelectRating::none()},
                      ExifCase{"rating", {3, std::nullopt}, SelectRating::rated(3)},
                      ExifCase{"rating_zero", {0, std::nullopt}, SelectRating::none()},
                      ExifCase{"rating_rejected", {-1, std::nullopt}, SelectRating::rejected()},
                      ExifCase{"rating_out_of_range", {9, std::nullopt}, SelectRating::none()},
                      ExifCase{"rating_over_percent", {2, 99}, SelectRating::rated(2)},
                      ExifCase{"rating_zero_over_percent", {0, 99}, SelectRating::none()},
                      ExifCase{"percent_zero", {std::nullopt, 0}, SelectRating::none()},
                      ExifCase{"percent_1", {std::nullopt, 1}, SelectRating::rated(1)},
                      ExifCase{"percent_12", {std::nullopt, 12}, SelectRating::rated(1)},
                      ExifCase{"percent_13", {std::nullopt, 13}, SelectRating::rated(2)},
                      ExifCase{"percent_25", {std::nullopt, 25}, SelectRating::rated(2)},
                      ExifCase{"percent_50", {std::nullopt, 50}, SelectRating::rated(3)},
                      ExifCase{"percent_62", {std::nullopt, 62}, SelectRating::rated(3)},
                      ExifCase{"percent_75", {std::nullopt, 75}, SelectRating::rated(4)},
                      ExifCase{"percent_88", {std::nullopt, 88}, SelectRating::rated(5)},
                      ExifCase{"percent_99", {std::nullopt, 99}, SelectRating::rated(5)},
                      ExifCase{"percent_100", {std::nullopt, 100}, SelectRating::rated(5)},
                      ExifCase{"percent_101", {std::nullopt, 101}, SelectRating::none()}),
    [](const auto& param) { return std::string(param.param.name); });

// Numbers off the scale become none and are not pulled to the nearest end: rated(6) is not five
// stars. NaN and infinity are tried because they have no integer value to convert to.
TEST(SelectRatingTest, NumbersMapToStarsRejectedOrNone) {
  EXPECT_EQ(SelectRating::fromNumber(3.0), SelectRating::rated(3));
  EXPECT_EQ(SelectRating::fromNumber(-1.0), SelectRating::rejected());
  EXPECT_TRUE(SelectRating::fromNumber(0.0).isNone());
  EXPECT_TRUE(SelectRating::fromNumber(std::numeric_limits<double>::quiet_NaN()).isNone());
  EXPECT_TRUE(SelectRating::fromNumber(std::numeric_limits<double>::infinity()).isNone());
  EXPECT_EQ(SelectRating::rated(4).stars(), 4);
  // stars() gives 0 for a rejected picture just as for an unrated one; value() with its -1 keeps
  // the two apart.
  EXPECT_EQ(SelectRating::rejected().stars(), 0);
  EXPECT_EQ(SelectRating::rejected().value(), -1);
  EXPECT_TRUE(SelectRating::rated(0).isNone());
  EXPECT_TRUE(SelectRating::rated(6).isNone());
}

} // namespace
} // namespace quillmere
