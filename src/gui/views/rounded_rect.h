#pragma once

#include <QPainterPath>
#include <QRectF>

namespace quillmere {

/// The window's rounded rectangle (radius kCornerRadius) for \p rect.
///
/// The corners ease into the edges like a superellipse rather than a circular
/// arc; at a radius of 2 pixels the two differ by less than a tenth of a pixel.
[[nodiscard]] QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

} // namespace quillmere
