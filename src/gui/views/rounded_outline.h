#pragma once

#include <QPainterPath>
#include <QPointF>
#include <vector>

namespace quillmere {

/// One rounded corner: the curve runs from \c entry to \c exit with \c corner
/// as its quadratic control point.
struct RoundedCorner {
  QPointF entry;
  QPointF corner;
  QPointF exit;
};

/// The rounded corners of a closed polygon, each \p radius from its corner
/// along both edges. The radius is never reduced, so curves of short edges
/// overlap. Empty for fewer than three corners.
[[nodiscard]] std::vector<RoundedCorner> roundedCorners(const std::vector<QPointF>& corners,
                                                        qreal radius);

/// The outline through \p corners with every corner rounded; empty for fewer
/// than three corners.
[[nodiscard]] QPainterPath roundedOutline(const std::vector<QPointF>& corners, qreal radius);

} // namespace quillmere
