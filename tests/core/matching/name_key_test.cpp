/*
 * Checks the key by which selects and RAW files are compared, and the characters at which such a
 * key may be cut. One table sends whole paths through nameKey, a loop sends bare names of growing
 * length through nameKeyOfName, and a second table asks keySeparators about single code points.
 * Expected keys are written as UTF-8 bytes, so a difference in composed or decomposed form makes a
 * case fail.
 */
#include "core/matching/name_key.h"

#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

struct KeyCase {
  const char* path;
  const char* key;
};

class NameKeyTest : public testing::TestWithParam<KeyCase> {};

// The path is dereferenced unchecked, so each case needs one that fromPath accepts.
TEST_P(NameKeyTest, DropsTheLastExtensionAndLowerCases) {
  EXPECT_EQ(nameKey(*FileURL::fromPath(GetParam().path)), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameKeyTest,
    testing::Values(
        KeyCase{"/r/IMG_0001.JPG", "img_0001"}, KeyCase{"/r/Shoot.Day1.CR3", "shoot.day1"},
        KeyCase{"/r/IMG_0001 (2).jpg", "img_0001 (2)"}, KeyCase{"/r.d/NoExtension", "noextension"},
        KeyCase{"/r/CAFE\xCC\x81.jpg", "caf\xC3\xA9"},
        KeyCase{"/r/\xC4\xB0ZM\xC4\xB0R.NEF", "i\xCC\x87zmi\xCC\x87r"},
        KeyCase{"/r/Stra\xE1\xBA\x9E"
                "e.CR2",
                "stra\xC3\x9F"
                "e"},
        KeyCase{"/r/\xFFIMG\xFE.DNG", "\xFFimg\xFE"},
        // ΟΔΟΣ: a capital sigma gives σ, at a word's end too.
        KeyCase{"/r/\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3.CR2", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83"},
        KeyCase{"/r/\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3.edit.jpg",
                "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83.edit"},
        // A small final sigma stays as it was written.
        KeyCase{"/r/\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82.CR2", "\xCE\xBF\xCE\xB4\xCF\x8C\xCF\x82"},
        // Past the short-string buffer of the standard library.
        KeyCase{"/r/Wedding_Smith_Ceremony_0001-Edit.JPG", "wedding_smith_ceremony_0001-edit"}));

// Goes through every length from 1 to 80, so a mistake that shows only at one size, for instance
// where a string leaves its internal buffer, is not stepped over.
TEST(NameKeyLengthTest, KeyOfAnyLengthIsTheWholeBaseNameLowerCased) {
  for (std::size_t length = 1; length <= 80; ++length) {
    const std::string base(length, 'A');
    EXPECT_EQ(nameKeyOfName(base + ".CR2"), std::string(length, 'a')) << length;
  }
}

struct SeparatorCase {
  // Signed, so that -1 can be asked about too; it must not count as a separator.
  int codePoint;
  bool separates;
};

class KeySeparatorsTest : public testing::TestWithParam<SeparatorCase> {};

TEST_P(KeySeparatorsTest, HoldsPunctuationAndEveryWhiteSpace) {
  EXPECT_EQ(keySeparators.contains(GetParam().codePoint), GetParam().separates)
      << std::hex << GetParam().codePoint;
}

// Opening brackets separate and closing ones do not. 0x08 and 0x0E lie just outside the run of
// control characters from tab to carriage return. U+200B has no width but is not white space, and
// U+FF3F only looks like an underscore.
INSTANTIATE_TEST_SUITE_P(CodePoints, KeySeparatorsTest,
                         testing::Values(SeparatorCase{'.', true}, SeparatorCase{'_', true},
                                         SeparatorCase{'-', true}, SeparatorCase{'(', true},
                                         SeparatorCase{'[', true}, SeparatorCase{' ', true},
                                         SeparatorCase{0x09, true}, SeparatorCase{0x0D, true},
                                         SeparatorCase{0x85, true}, SeparatorCase{0xA0, true},
                                         SeparatorCase{0x1680, true}, SeparatorCase{0x202F, true},
                                         SeparatorCase{0x3000, true}, SeparatorCase{0x2028, true},
                                         SeparatorCase{0x2029, true}, SeparatorCase{')', false},
                                         SeparatorCase{']', false}, SeparatorCase{'+', false},
                                         SeparatorCase{'a', false}, SeparatorCase{0x08, false},
                                         SeparatorCase{0x0E, false}, SeparatorCase{0x1F, false},
                                         SeparatorCase{0x200B, false}, SeparatorCase{0xFF3F, false},
                                         SeparatorCase{-1, false}));

} // namespace
} // namespace quillmere
