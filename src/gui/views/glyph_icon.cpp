#include "gui/views/glyph_icon.h"

#include "gui/views/device_pixels.h"
#include "gui/views/glyph_painting.h"

#include <QPainter>

namespace quillmere {

GlyphIcon::GlyphIcon(bool filled, QWidget* parent) : QWidget(parent), m_filled(filled) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GlyphIcon::setFilled(bool filled) {
  if (filled == m_filled) {
    return;
  }
  m_filled = filled;
  update();
}

void GlyphIcon::setColor(QColor color) {
  m_color = color;
  update();
}

QSize GlyphIcon::sizeHint() const {
  return size();
}

void GlyphIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor color = m_color.value_or(palette().color(QPalette::WindowText));
  // The glyph's box starts and ends on device pixels, so that the folder's
  // straight edges and the star's tips land the same way at every scale.
  const QRectF box = snappedToDevicePixels(painter, glyphRect());
  if (m_filled) {
    fillGlyph(painter, outline(box, 0), color);
    return;
  }
  strokeGlyph(painter, outline(box, kGlyphLineWidth / 2), kGlyphLineWidth, color);
}

} // namespace quillmere
