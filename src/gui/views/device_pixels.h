#pragma once

#include <QRectF>

class QPainter;

namespace quillmere {

// At scale factors such as 1.25 or 1.5 a widget edge falls between device
// pixels, and a 1-pixel line drawn there is smeared over two half-covered
// pixels. These helpers move edges and line widths onto whole device pixels
// of the painter's device before anything is drawn.

/// \p rect with each edge moved to the nearest device-pixel boundary of the
/// painter's device; never less than one device pixel wide or high.
[[nodiscard]] QRectF snappedToDevicePixels(const QPainter& painter, const QRectF& rect);

/// \p width rounded to a whole number of device pixels (at least one), in
/// logical units.
[[nodiscard]] qreal deviceLineWidth(const QPainter& painter, qreal width);

/// Where to stroke a line of \p lineWidth (already device-aligned) so that
/// it lies entirely inside \p rect, whose edges are on device pixels.
[[nodiscard]] QRectF strokeRectInside(const QRectF& rect, qreal lineWidth);

} // namespace quillmere
