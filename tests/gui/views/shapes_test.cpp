/*
 * Checks the geometry of the star, the folder and the rounded polygon outlines against coordinates
 * worked out by hand. The star cases feed one parameterised test that rebuilds each vertex from a
 * centre, an outer radius and a table of unit factors. The folder tests follow the shape from
 * scaled corners through entry and exit points to the finished path, and the last tests give the
 * shared corner rounding too few, crowded and coinciding points. Sizes are asserted before
 * elements are indexed, because the loops rely on them.
 */
#include "gui/views/folder_shape.h"
#include "gui/views/rounded_outline.h"
#include "gui/views/star_icon.h"
#include "gui/views/star_shape.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

// The star factors are rounded to six decimals, so at radius 50 a coordinate is off by at most
// about 0.000025, well inside this limit.
constexpr double kTolerance = 1e-4;

// Uses non-fatal checks, so one wrong point does not hide the points after it. Both messages carry
// the whole expected point, which tells which vertex failed.
void expectNear(QPointF actual, QPointF expected) {
  EXPECT_NEAR(actual.x(), expected.x(), kTolerance)
      << "x of (" << expected.x() << ", " << expected.y() << ")";
  EXPECT_NEAR(actual.y(), expected.y(), kTolerance)
      << "y of (" << expected.x() << ", " << expected.y() << ")";
}

// Unit-radius factors of the ten vertices, clockwise on screen from the top.
constexpr std::array<QPointF, 10> kStarFactors{QPointF(0, -1),
                                               QPointF(0.587785, -0.809017),
                                               QPointF(0.951057, -0.309017),
                                               QPointF(0.951057, 0.309017),
                                               QPointF(0.587785, 0.809017),
                                               QPointF(0, 1),
                                               QPointF(-0.587785, 0.809017),
                                               QPointF(-0.951057, 0.309017),
                                               QPointF(-0.951057, -0.309017),
                                               QPointF(-0.587785, -0.809017)};

// The rectangle and inset go into starVertices; the centre and outer radius are what should come
// out. Cases are filled by position, so the order of the fields matters.
struct StarCase {
  const char* name;
  QRectF rect;
  qreal inset;
  QPointF centre;
  // Half the shorter side less the inset: a 100 by 100 rectangle inset by 10 gives 50 - 10 = 40.
  qreal outerRadius;

  // GoogleTest finds this overload by argument type and prints the case's name instead of its raw
  // bytes.
  friend void PrintTo(const StarCase& c, std::ostream* out) { *out << c.name; }
};

class StarShapeTest : public testing::TestWithParam<StarCase> {};

TEST_P(StarShapeTest, PlacesTenVerticesAlternatingOuterAndInnerRadius) {
  const StarCase& c = GetParam();
  const std::vector<QPointF> vertices = starVertices(c.rect, c.inset);
  // Must be fatal: the loop runs to the size of the result and indexes the ten factors with it.
  ASSERT_EQ(vertices.size(), 10U);
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    // Even vertices are tips, odd ones notches at 0.382 of the outer radius. In the Square case
    // vertex 1 has radius 19.1 and lies at about (61.2268, 34.5478).
    const qreal radius = k % 2 == 0 ? c.outerRadius : c.outerRadius * 0.382;
    expectNear(vertices[k], c.centre + kStarFactors[k] * radius);
  }
}

// The wide and tall cases show that the shorter side sets the radius while the star stays centred:
// 200 by 100 gives radius 50 around (100, 50). The case names become test names, so they must be
// unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, StarShapeTest,
    testing::Values(StarCase{"Square", QRectF(0, 0, 100, 100), 0, QPointF(50, 50), 50},
                    StarCase{"OffsetSquare", QRectF(10, 20, 40, 40), 0, QPointF(30, 40), 20},
                    StarCase{"WideTakesTheHeight", QRectF(0, 0, 200, 100), 0, QPointF(100, 50), 50},
                    StarCase{"TallTakesTheWidth", QRectF(0, 0, 30, 90), 0, QPointF(15, 45), 15},
                    StarCase{"Inset", QRectF(0, 0, 100, 100), 10, QPointF(50, 50), 40},
                    // An outlined icon of size 18 strokes a star inset by half its 1.25 line.
                    StarCase{"OutlinedIcon18", QRectF(0, 0, 18, 18), kGlyphLineWidth / 2,
                             QPointF(9, 9), 8.375}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(StarShapeTest, TopPointTouchesTheInsetRectangleAndBottomPointsSitBelowTheCentre) {
  const QRectF rect(0, 0, 60, 60);
  // Insets add up instead of replacing one another: 2 + 3 = 5, which leaves a radius of 30 - 5 =
  // 25.
  const StarShape shape = StarShape{}.insetBy(2).insetBy(3);
  EXPECT_DOUBLE_EQ(shape.inset, 5);
  const std::vector<QPointF> vertices = shape.vertices(rect);
  EXPECT_NEAR(vertices[0].y(), 5, kTolerance);
  // Vertices 4 and 6 are the two lower tips. They reach only 20.225 below the centre, so the star
  // stops short of the inset rectangle's bottom, 25 below it.
  EXPECT_NEAR(vertices[4].y() - 30, 0.809017 * 25, kTolerance);
  EXPECT_NEAR(vertices[6].y() - 30, 0.809017 * 25, kTolerance);
}

TEST(StarShapeTest, OutlineRunsThroughTheVerticesAndCloses) {
  const QRectF rect(0, 0, 18, 18);
  const std::vector<QPointF> vertices = starVertices(rect, 0);
  const QPainterPath path = starOutline(rect, 0);
  // One move, nine lines to the other vertices and the line that closes the figure back to the
  // start.
  ASSERT_EQ(path.elementCount(), 11);
  EXPECT_TRUE(path.elementAt(0).isMoveTo());
  for (int k = 0; k < 10; ++k) {
    expectNear(path.elementAt(k), vertices[static_cast<std::size_t>(k)]);
  }
  expectNear(path.elementAt(10), vertices[0]);
}

TEST(FolderShapeTest, WorkedExampleGivesTheListedEntryAndExitPoints) {
  const FolderShape shape;
  const QRectF rect(0, 0, 24, 20);
  // This size has scale 1, so the corners stay at their unscaled places. The tab's slope runs from
  // (9, 0) to (11.5, 3), about 3.905 long; going 1.5 along it moves by (0.9603, 1.1523), hence the
  // uneven numbers below.
  EXPECT_DOUBLE_EQ(shape.cornerRadius(rect), 1.5);
  const std::array<std::pair<QPointF, QPointF>, 6> expected{{
      {QPointF(0, 1.5), QPointF(1.5, 0)},
      {QPointF(7.5, 0), QPointF(9.9603, 1.1523)},
      {QPointF(10.5397, 1.8477), QPointF(13, 3)},
      {QPointF(22.5, 3), QPointF(24, 4.5)},
      {QPointF(24, 18.5), QPointF(22.5, 20)},
      {QPointF(1.5, 20), QPointF(0, 18.5)},
  }};
  const std::vector<RoundedCorner> corners = shape.roundedCorners(rect);
  ASSERT_EQ(corners.size(), expected.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    // Adds the corner's index to failures, which would otherwise point only into the shared
    // helper.
    SCOPED_TRACE(i);
    expectNear(corners[i].entry, expected[i].first);
    expectNear(corners[i].exit, expected[i].second);
  }
}

TEST(FolderShapeTest, StretchesUnevenlyAndTakesTheRadiusFromTheSmallerScale) {
  const FolderShape shape{1};
  const QRectF rect(10, 10, 50, 22); // 48 by 20 inside the inset: scales 2 and 1
  EXPECT_DOUBLE_EQ(shape.cornerRadius(rect), 1.5);
  const std::vector<QPointF> corners = shape.corners(rect);
  ASSERT_EQ(corners.size(), 6U);
  expectNear(corners[0], QPointF(11, 11));
  // The unscaled corner (11.5, 3) becomes (23, 3) under scales 2 and 1, then moves by the inset
  // origin (11, 11).
  expectNear(corners[2], QPointF(11 + 23, 11 + 3));
  expectNear(corners[4], QPointF(11 + 48, 11 + 20));
}

TEST(FolderShapeTest, OutlineStartsAtTheFirstEntryAndCurvesThroughEveryCorner) {
  const QRectF rect(0, 0, 24, 20);
  const FolderShape shape;
  const std::vector<RoundedCorner> corners = shape.roundedCorners(rect);
  const QPainterPath path = shape.outline(rect);
  // Qt stores each quadratic curve as a cubic: one curve element and two data
  // elements, the last of which is the curve's end.
  ASSERT_EQ(path.elementCount(), 1 + 3 + 5 * 4 + 1);
  expectNear(path.elementAt(0), corners[0].entry);
  expectNear(path.elementAt(3), corners[0].exit);
  // Corner i fills elements 4i to 4i + 3: the line to its entry, then the curve. Corner 5 takes 20
  // to 23, and element 24 closes the path.
  for (int i = 1; i < 6; ++i) {
    const int lineTo = 4 * i;
    EXPECT_TRUE(path.elementAt(lineTo).isLineTo());
    expectNear(path.elementAt(lineTo), corners[static_cast<std::size_t>(i)].entry);
    expectNear(path.elementAt(lineTo + 3), corners[static_cast<std::size_t>(i)].exit);
  }
  expectNear(path.elementAt(path.elementCount() - 1), corners[0].entry);
}

TEST(RoundedOutlineTest, NeedsThreeCorners) {
  EXPECT_TRUE(roundedCorners({}, 1).empty());
  EXPECT_TRUE(roundedOutline({QPointF(0, 0), QPointF(1, 1)}, 1).isEmpty());
}

TEST(RoundedOutlineTest, KeepsTheRadiusOnShortEdgesAndSurvivesCoincidingCorners) {
  // The 2-unit edge is shorter than two radii: the curves overlap rather than shrink.
  const std::vector<RoundedCorner> short_ =
      roundedCorners({QPointF(0, 0), QPointF(2, 0), QPointF(2, 10)}, 1.5);
  // Both points lie on the edge from x = 0 to x = 2: the exit at 1.5 has passed the next entry at
  // 2 - 1.5 = 0.5.
  expectNear(short_[0].exit, QPointF(1.5, 0));
  expectNear(short_[1].entry, QPointF(0.5, 0));

  const std::vector<RoundedCorner> doubled =
      roundedCorners({QPointF(0, 0), QPointF(0, 0), QPointF(4, 0), QPointF(0, 4)}, 1);
  // Scaling a zero-length edge to unit length would divide zero by zero, and the resulting NaN
  // would spoil the path.
  for (const RoundedCorner& corner : doubled) {
    EXPECT_TRUE(std::isfinite(corner.entry.x()) && std::isfinite(corner.entry.y()));
    EXPECT_TRUE(std::isfinite(corner.exit.x()) && std::isfinite(corner.exit.y()));
  }
  // Towards a coinciding neighbour the direction is zero, so the point stays on the corner.
  expectNear(doubled[0].exit, QPointF(0, 0));
  expectNear(doubled[1].entry, QPointF(0, 0));
}

} // namespace
} // namespace quillmere
