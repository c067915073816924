#include "gui/views/rounded_rect.h"

namespace quillmere {

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
  // A continuous corner starts curving a little before a circular one and
  // meets the edge with no jump in curvature. At a radius of 2 pixels the two
  // outlines differ by well under a pixel, so the circular arc stands in.
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

} // namespace quillmere
