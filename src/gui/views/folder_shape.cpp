/*
 * Maps six corner points from a 24 by 20 design grid into a target rectangle and rounds them into
 * a closed path. The rectangle is first shrunk by the inset, then each axis is scaled on its own,
 * so the folder stretches to fill what is left. Corners and radius are worked out from the same
 * shrunken rectangle.
 */
#include "gui/views/folder_shape.h"

#include <algorithm>
#include <array>

namespace quillmere {
namespace {

// Tab top left, tab top right, foot of the tab's slope, body top right,
// bottom right, bottom left.
constexpr std::array<QPointF, 6> kGridCorners{QPointF(0, 0),  QPointF(9, 0),   QPointF(11.5, 3),
                                              QPointF(24, 3), QPointF(24, 20), QPointF(0, 20)};
constexpr qreal kGridCornerRadius = 1.5;

QRectF insetRect(const QRectF& rect, qreal inset) {
  return rect.adjusted(inset, inset, -inset, -inset);
}

} // namespace

std::vector<QPointF> FolderShape::corners(const QRectF& rect) const {
  const QRectF inner = insetRect(rect, inset);
  const qreal scaleX = inner.width() / kFolderGridWidth;
  const qreal scaleY = inner.height() / kFolderGridHeight;
  std::vector<QPointF> points;
  points.reserve(kGridCorners.size());
  for (const QPointF& grid : kGridCorners) {
    points.emplace_back(inner.x() + grid.x() * scaleX, inner.y() + grid.y() * scaleY);
  }
  return points;
}

qreal FolderShape::cornerRadius(const QRectF& rect) const {
  const QRectF inner = insetRect(rect, inset);
  // Taking the smaller scale stops a stretch along one axis from enlarging the curves: a 48 by 20
  // inner rectangle has scales 2 and 1, so the radius stays 1.5.
  const qreal scale =
      std::min(inner.width() / kFolderGridWidth, inner.height() / kFolderGridHeight);
  return kGridCornerRadius * scale;
}

std::vector<RoundedCorner> FolderShape::roundedCorners(const QRectF& rect) const {
  // Without the qualifier, the name would find this one-argument method instead of the free
  // function.
  return quillmere::roundedCorners(corners(rect), cornerRadius(rect));
}

QPainterPath FolderShape::outline(const QRectF& rect) const {
  return roundedOutline(corners(rect), cornerRadius(rect));
}

QPainterPath folderOutline(const QRectF& rect, qreal inset) {
  return FolderShape{inset}.outline(rect);
}

} // namespace quillmere
