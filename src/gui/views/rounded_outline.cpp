/*
 * Turns a polygon's corner points into a closed path with quadratic curves at the corners.
 * roundedCorners places a point one radius away from each corner towards either neighbour,
 * treating the list as a ring, and roundedOutline joins the resulting curves with straight lines.
 */
#include "gui/views/rounded_outline.h"

#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

// Coinciding corners would give a zero-length direction; a tiny floor keeps
// the division finite and the point on the corner.
constexpr qreal kShortestEdge = 0.0001;

// From (9, 0) towards (0, 0) by 1.5 gives (7.5, 0).
QPointF pointTowards(QPointF from, QPointF to, qreal distance) {
  const QPointF vector = to - from;
  const qreal length = std::max(std::hypot(vector.x(), vector.y()), kShortestEdge);
  return from + vector / length * distance;
}

} // namespace

std::vector<RoundedCorner> roundedCorners(const std::vector<QPointF>& corners, qreal radius) {
  const std::size_t count = corners.size();
  if (count < 3) {
    return {};
  }
  std::vector<RoundedCorner> rounded;
  rounded.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const QPointF& corner = corners[i];
    // Adding count before the subtraction keeps the unsigned index from wrapping below zero: with
    // six corners, i = 0 gives 5.
    const QPointF& predecessor = corners[(i + count - 1) % count];
    const QPointF& successor = corners[(i + 1) % count];
    rounded.push_back({pointTowards(corner, predecessor, radius), corner,
                       pointTowards(corner, successor, radius)});
  }
  return rounded;
}

QPainterPath roundedOutline(const std::vector<QPointF>& corners, qreal radius) {
  const std::vector<RoundedCorner> rounded = roundedCorners(corners, radius);
  if (rounded.empty()) {
    return {};
  }
  QPainterPath path(rounded.front().entry);
  path.quadTo(rounded.front().corner, rounded.front().exit);
  for (std::size_t i = 1; i < rounded.size(); ++i) {
    path.lineTo(rounded[i].entry);
    path.quadTo(rounded[i].corner, rounded[i].exit);
  }
  // Closing draws the one edge the loop leaves out, from the last exit back to the first entry.
  path.closeSubpath();
  return path;
}

} // namespace quillmere
