/*
 * Builds a star from ten points that alternate between an outer and an inner circle around the
 * centre of the inset rectangle, then joins them into a closed path.
 */
#include "gui/views/star_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmere {

std::vector<QPointF> StarShape::vertices(const QRectF& rect) const {
  const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
  const QPointF centre = inner.center();
  // The shorter side sets the size, so in an oblong rectangle the star keeps its proportions and
  // stays centred.
  const qreal outerRadius = std::min(inner.width(), inner.height()) / 2;
  const qreal innerRadius = outerRadius * kStarInnerRadiusRatio;

  std::vector<QPointF> points;
  points.reserve(10);
  for (int k = 0; k < 10; ++k) {
    // As y grows downwards, -90 degrees is the top and rising angles run clockwise: k = 1 gives
    // -54, an inner vertex to the upper right.
    const qreal degrees = -90.0 + 36.0 * k;
    const qreal radians = degrees * std::numbers::pi / 180.0;
    const qreal radius = k % 2 == 0 ? outerRadius : innerRadius;
    points.emplace_back(centre.x() + radius * std::cos(radians),
                        centre.y() + radius * std::sin(radians));
  }
  return points;
}

QPainterPath StarShape::outline(const QRectF& rect) const {
  const std::vector<QPointF> points = vertices(rect);
  QPainterPath path(points.front());
  for (std::size_t k = 1; k < points.size(); ++k) {
    path.lineTo(points[k]);
  }
  path.closeSubpath();
  return path;
}

std::vector<QPointF> starVertices(const QRectF& rect, qreal inset) {
  return StarShape{inset}.vertices(rect);
}

QPainterPath starOutline(const QRectF& rect, qreal inset) {
  return StarShape{inset}.outline(rect);
}

} // namespace quillmere
