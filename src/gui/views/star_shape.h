#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <vector>

namespace quillmere {

/// Ratio of the inner to the outer radius of the star.
constexpr qreal kStarInnerRadiusRatio = 0.382;

/// A five-pointed star outline, kept \c inset away from every side of the
/// rectangle it is drawn in.
struct StarShape {
  qreal inset = 0;

  /// A copy whose inset is this one's plus \p amount.
  [[nodiscard]] StarShape insetBy(qreal amount) const { return StarShape{inset + amount}; }
  /// The ten vertices, clockwise on screen from the top point.
  [[nodiscard]] std::vector<QPointF> vertices(const QRectF& rect) const;
  /// The closed outline through the ten vertices.
  [[nodiscard]] QPainterPath outline(const QRectF& rect) const;
};

[[nodiscard]] std::vector<QPointF> starVertices(const QRectF& rect, qreal inset);
[[nodiscard]] QPainterPath starOutline(const QRectF& rect, qreal inset);

} // namespace quillmere
