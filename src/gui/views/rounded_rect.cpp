/*
 * Wraps addRoundedRect, whose default size mode takes the radius as an absolute length.
 */
#include "gui/views/rounded_rect.h"

namespace quillmere {

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

} // namespace quillmere
