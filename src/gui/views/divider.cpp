#include "gui/views/divider.h"

#include "gui/views/device_pixels.h"
#include "gui/views/visual_vocabulary.h"

#include <QPainter>

namespace quillmere {

Divider::Divider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Whole device pixels: one crisp line, never two half-covered ones.
  painter.fillRect(snappedToDevicePixels(painter, QRectF(rect())), hairline(palette()));
}

} // namespace quillmere
