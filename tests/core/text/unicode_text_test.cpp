#include "core/text/unicode_text.h"

#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

struct KeyFormCase {
  const char* input;
  const char* expected;
};

class LowercasedNFCTest : public testing::TestWithParam<KeyFormCase> {};

TEST_P(LowercasedNFCTest, MapsToTheKeyForm) {
  EXPECT_EQ(lowercasedNFC(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LowercasedNFCTest,
    testing::Values(
        KeyFormCase{"IMG_0001", "img_0001"},
        // Decomposed (as some cameras and file systems write it) and precomposed agree.
        KeyFormCase{"CAFE\xCC\x81", "caf\xC3\xA9"}, KeyFormCase{"CAF\xC3\x89", "caf\xC3\xA9"},
        // Full mappings that change length: İ gives i + U+0307, ẞ (3 bytes) gives ß (2 bytes).
        KeyFormCase{"\xC4\xB0STANBUL", "i\xCC\x87stanbul"},
        KeyFormCase{"STRA\xE1\xBA\x9E"
                    "E",
                    "stra\xC3\x9F"
                    "e"},
        // Letter by letter: no word context, so Σ is σ wherever it stands.
        KeyFormCase{"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},
        KeyFormCase{"\xCE\x9F\xCE\xA3.EDIT", "\xCE\xBF\xCF\x83.edit"},
        KeyFormCase{"\xCE\xA3\xCE\xA3 \xCE\xA3", "\xCF\x83\xCF\x83 \xCF\x83"},
        // Root locale: plain I stays i whatever the user's locale.
        KeyFormCase{"ISTANBUL", "istanbul"},
        // Bytes that are not UTF-8 stay in place; the text around them is still mapped.
        KeyFormCase{"AB\xFF"
                    "CD",
                    "ab\xFF"
                    "cd"},
        KeyFormCase{"\xC3", "\xC3"},
        KeyFormCase{"\xE2\x80"
                    "E\xCC\x81",
                    "\xE2\x80\xC3\xA9"}));

// The ASCII fast path must answer exactly as ICU does: each ASCII character is
// mapped once alone (fast path) and once behind a non-ASCII letter (ICU path).
TEST(UnicodeTextTest, AsciiFastPathAgreesWithIcu) {
  const std::string nonAscii = "\xC3\xA9";
  for (int c = 0; c < 0x80; ++c) {
    const std::string ascii(1, static_cast<char>(c));
    EXPECT_EQ(nonAscii + lowercased(ascii), lowercased(nonAscii + ascii)) << c;
    EXPECT_EQ(nonAscii + nfcNormalized(ascii), nfcNormalized(nonAscii + ascii)) << c;
  }
}

TEST(UnicodeTextTest, NextCodePointStepsOverIllFormedBytes) {
  const std::string text = "a\xC3\xA9\xFF\xE2\x82";
  std::size_t offset = 0;
  EXPECT_EQ(nextCodePoint(text, offset), 'a');
  EXPECT_EQ(nextCodePoint(text, offset), 0xE9);
  EXPECT_EQ(nextCodePoint(text, offset), -1);
  EXPECT_EQ(offset, 4u);
  EXPECT_EQ(nextCodePoint(text, offset), -1);
  EXPECT_EQ(offset, text.size());
}

struct OrderCase {
  const char* first;
  const char* second;
};

class NameOrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(NameOrderTest, FirstPrecedesSecond) {
  EXPECT_LT(nameOrderKey(GetParam().first), nameOrderKey(GetParam().second));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameOrderTest,
    testing::Values(OrderCase{"B.jpg", "a.jpg"}, OrderCase{"IMG_10.jpg", "IMG_9.jpg"},
                    OrderCase{"IMG", "IMG_1"},
                    // NFC é (U+00E9) sorts after f, although decomposed it starts with e.
                    OrderCase{"f.jpg", "e\xCC\x81.jpg"},
                    OrderCase{"\xC3\xA9.jpg", "\xEF\xBD\x81.jpg"},
                    // A byte that is not UTF-8 sorts by its value, after ASCII.
                    OrderCase{"z.jpg", "\xFF.jpg"}, OrderCase{"\xFE.jpg", "\xFF.jpg"}));

TEST(UnicodeTextTest, CanonicallyEquivalentNamesAreEqualInNameOrder) {
  EXPECT_EQ(nameOrderKey("e\xCC\x81.jpg"), nameOrderKey("\xC3\xA9.jpg"));
  EXPECT_EQ(nameOrderKey("e\xCC\x81.jpg"), "\xC3\xA9.jpg");
}

} // namespace
} // namespace quillmere
