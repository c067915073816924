/*
 * Checks which texts readRatingValue takes as a number and which it turns down. Each ValueCase
 * runs through one parameterized test, which splits three ways: no number, NaN, or a value that
 * must match exactly.
 */
#include "core/sidecar/rating_value.h"

#include <cmath>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Stands for "no number" and so must not be the expected value of a real case. NaN could not do
// this job, as it is itself a valid reading.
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
    // The streamed *value is evaluated only when the check fails, that is, when there is a value
    // to show.
    EXPECT_FALSE(value.has_value()) << *value;
    return;
  }
  ASSERT_TRUE(value.has_value());
  // NaN never equals itself, so EXPECT_EQ would fail even on a correct reading.
  if (std::isnan(c.expected)) {
    EXPECT_TRUE(std::isnan(*value));
    return;
  }
  EXPECT_EQ(*value, c.expected);
}

constexpr double kInf = HUGE_VAL;

// Hexadecimal forms take a binary exponent: 0X1.8p1 is 1.5 times 2, so 3.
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

} // namespace
} // namespace quillmere
