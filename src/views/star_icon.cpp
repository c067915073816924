/*
 * Paints a star glyph, whose size may be fractional, in a widget of whole pixels; the setters
 * store state and schedule a repaint, and paintEvent() chooses between fill and stroke.
 */
#include "views/star_icon.h"

#include "views/glyph_painting.h"
#include "views/star_shape.h"

#include <QPainter>
#include <QPalette>
#include <cmath>

namespace quillmere {

StarIcon::StarIcon(bool filled, qreal size, QWidget* parent)
    : QWidget(parent), m_filled(filled), m_size(size) {
  // A size of 13.5 gives a side of 14, and paintEvent() then leaves a margin of 0.25 on each side.
  // Rounding down would cut the glyph off.
  const int side = static_cast<int>(std::ceil(size));
  setFixedSize(side, side);
  // Mouse events pass through to whatever lies beneath, so a parent widget can handle clicks on
  // the star.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StarIcon::setFilled(bool filled) {
  if (filled == m_filled) {
    return;
  }
  m_filled = filled;
  update();
}

void StarIcon::setColor(QColor color) {
  m_color = color;
  update();
}

QSize StarIcon::sizeHint() const {
  return size();
}

void StarIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor color = m_color.value_or(palette().color(QPalette::WindowText));
  // The glyph is centred in the widget, whose side is rounded up to whole pixels.
  const QRectF glyph((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
  if (m_filled) {
    fillGlyph(painter, StarShape{}.outline(glyph), color);
    return;
  }
  strokeGlyph(painter, StarShape{}.insetBy(kGlyphLineWidth / 2).outline(glyph), kGlyphLineWidth,
              color);
}

} // namespace quillmere
