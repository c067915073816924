#include "gui/views/device_pixels.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace quillmere {
namespace {

// The widgets only ever translate and scale, so the horizontal scale of the
// device transform is the device-pixel ratio at this point of the drawing.
qreal deviceScale(const QPainter& painter) {
  const qreal scale = std::abs(painter.deviceTransform().m11());
  return scale > 0 ? scale : 1;
}

} // namespace

QRectF snappedToDevicePixels(const QPainter& painter, const QRectF& rect) {
  const QTransform toDevice = painter.deviceTransform();
  bool invertible = false;
  const QTransform toLogical = toDevice.inverted(&invertible);
  if (!invertible) {
    return rect;
  }
  const QRectF device = toDevice.mapRect(rect);
  const qreal left = std::round(device.left());
  const qreal top = std::round(device.top());
  const qreal right = std::max(left + 1, std::round(device.right()));
  const qreal bottom = std::max(top + 1, std::round(device.bottom()));
  return toLogical.mapRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
}

qreal deviceLineWidth(const QPainter& painter, qreal width) {
  const qreal scale = deviceScale(painter);
  return std::max<qreal>(1, std::round(width * scale)) / scale;
}

QRectF strokeRectInside(const QRectF& rect, qreal lineWidth) {
  const qreal half = lineWidth / 2;
  return rect.adjusted(half, half, -half, -half);
}

} // namespace quillmere
