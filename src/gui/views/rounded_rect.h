#pragma once

#include <QPainterPath>
#include <QRectF>

namespace quillmere {

/// \p rect with each corner rounded by a quarter circle of \p radius, as
/// QPainterPath::addRoundedRect draws it. (Not a superellipse: the corners meet
/// the edges with a jump in curvature, which at the 2-pixel radii used here
/// stays well under a pixel.)
[[nodiscard]] QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

} // namespace quillmere
