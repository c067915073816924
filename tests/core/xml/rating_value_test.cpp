/*
 * Checks how readRatingValue turns text into an optional double. A table of texts and expected
 * results runs through one parameterised test, covering number syntax, infinities, NaN, white
 * space at the ends and texts that hold no single number. A second test encodes the code points
 * from 1 upwards, surrogates left out, as UTF-8 and sets them around "3" to compare the trimmed
 * set with a list spelled out in the test.
 */
#include "core/xml/rating_value.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

// Compared with ==, so no case can expect this number itself. NaN could not stand in for it: it is
// a real result here and unequal even to itself.
constexpr double kNone = -12345.0;

struct ValueCase {
  const char* text;
  double expected; // kNone: no number
};

class RatingValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(RatingValueTest, ReadsStrtodSyntaxOfThePosixLocale) {
  const auto& c = GetParam();
  const std::optional<double> value = readRatingValue(c.text);
  if (c.expected == kNone) {
    // The streamed operand is evaluated when the check fails, and then the optional does hold a
    // value.
    EXPECT_FALSE(value.has_value()) << *value;
    return;
  }
  ASSERT_TRUE(value.has_value());
  // NaN differs from itself, so EXPECT_EQ would fail even on the right result.
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(*value));
    return;
  }
  // Exact equality works because the finite results are binary fractions: 0X1.8p1 is 1.5 times 2,
  // so 3.
  EXPECT_EQ(*value, c.expected);
}

constexpr double kInf = HUGE_VAL;

INSTANTIATE_TEST_SUITE_P(
    Values, RatingValueTest,
    testing::Values(ValueCase{"3", 3}, ValueCase{"+3", 3}, ValueCase{"-1", -1},
                    ValueCase{"4.5", 4.5}, ValueCase{".5", 0.5}, ValueCase{"5.", 5},
                    ValueCase{"1e1", 10}, ValueCase{"25E-1", 2.5}, ValueCase{"0x5", 5},
                    ValueCase{"0X1.8p1", 3}, ValueCase{"-0x1P-1", -0.5}, ValueCase{"inf", kInf},
                    ValueCase{"-Infinity", -kInf}, ValueCase{"INF", kInf}, ValueCase{"nan", NAN},
                    ValueCase{"NaN", NAN}, ValueCase{"nan(123)", NAN},
                    // The white space of either end: ASCII, no-break space, line and
                    // paragraph separators, next line, ideographic space.
                    ValueCase{" \t\r\n 4 \n", 4}, ValueCase{"\u00A04.5\u2028", 4.5},
                    ValueCase{"\u0085\u3000"
                              "2\u2029\u2009",
                              2},
                    ValueCase{"\v\f1\f", 1},
                    // No number at all, or more than one.
                    ValueCase{"", kNone}, ValueCase{"  \n", kNone}, ValueCase{"three", kNone},
                    ValueCase{"4 stars", kNone}, ValueCase{"4,5", kNone}, ValueCase{"0x", kNone},
                    ValueCase{"1e", kNone}, ValueCase{"infinit", kNone}, ValueCase{"--1", kNone},
                    ValueCase{"3\u200B", kNone}, ValueCase{"\u00B3", kNone}, ValueCase{"٣", kNone},
                    ValueCase{"1 2", kNone}));

// The white space trimmed at either end, as listed before ICU's White_Space
// property took the list's place: every code point is tried at both ends.
TEST(RatingValueTest, TrimsExactlyTheWhiteSpaceCodePoints) {
  const auto isListed = [](char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
  };
  // For example U+00A0 takes the second branch: 0xC0 | 2 and 0x80 | 0x20 give the bytes C2 A0.
  const auto utf8 = [](char32_t c) {
    std::string out;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
  };
  int trimmed = 0;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    // Surrogates have no UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    const std::string space = utf8(c);
    // An empty optional is unequal to 3.0 as well, so a refusal and another number both pass: "0"
    // gives "030", which reads as 30.
    if (!isListed(c)) {
      // On both sides, so that no character can pass for part of the number.
      EXPECT_NE(readRatingValue(space + "3" + space), 3.0)
          << std::hex << static_cast<std::uint32_t>(c);
      continue;
    }
    ++trimmed;
    EXPECT_EQ(readRatingValue(space + "3"), 3.0) << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_EQ(readRatingValue("3" + space), 3.0) << std::hex << static_cast<std::uint32_t>(c);
  }
  // The listed ranges add up to 5 + 4 + 11 + 5, so a slip in the list or the loop shows here.
  EXPECT_EQ(trimmed, 25);
}

} // namespace
} // namespace quillmere
