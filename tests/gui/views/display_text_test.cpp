/*
 * Checks displayText() on one stored name at a time: each row pairs the raw bytes with the exact
 * text expected, so valid UTF-8 has to come through unchanged, while a byte that does not decode
 * has to appear as U+FFFD with the characters around it kept.
 */
#include "gui/views/display_text.h"

#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

struct DisplayCase {
  // Ends up as the last part of the test's name, so it has to be unique among the rows and hold
  // only letters, digits and underscores.
  const char* name;
  std::string bytes;
  QString shown;
};

class DisplayTextTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextTest, ShowsEveryCharacterAndMarksBytesThatAreNotUtf8) {
  EXPECT_EQ(displayText(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayTextTest,
    testing::Values(DisplayCase{"Ascii", "IMG_0001.CR3", QStringLiteral("IMG_0001.CR3")},
                    DisplayCase{"Cyrillic", "\xD0\xA1\xD1\x8A\xD1\x91\xD0\xBC\xD0\xBA\xD0\xB0",
                                QString::fromUtf16(u"Съёмка")},
                    // Shown as stored: neither composed nor lower-cased.
                    DisplayCase{"Decomposed", "Cafe\xCC\x81.NEF",
                                QString::fromUtf16(u"Cafe\u0301.NEF")},
                    // A name may begin with U+FEFF; it is a character like any other.
                    DisplayCase{"LeadingByteOrderMark", "\xEF\xBB\xBFIMG.CR2",
                                QString::fromUtf16(u"\uFEFFIMG.CR2")},
                    DisplayCase{"Latin1Byte", "Caf\xE9.NEF", QString::fromUtf16(u"Caf\uFFFD.NEF")},
                    DisplayCase{"StrayByte", "IMG_\xFF.CR2", QString::fromUtf16(u"IMG_\uFFFD.CR2")},
                    DisplayCase{"Empty", "", QString()}),
    [](const testing::TestParamInfo<DisplayCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace quillmere
