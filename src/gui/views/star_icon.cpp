#include "gui/views/star_icon.h"

#include "gui/views/star_shape.h"

#include <cmath>

namespace quillmere {

StarIcon::StarIcon(bool filled, qreal size, QWidget* parent)
    : GlyphIcon(filled, parent), m_size(size) {
  const int side = static_cast<int>(std::ceil(size));
  setFixedSize(side, side);
}

// The glyph is centred in the widget, whose side is rounded up to whole pixels.
QRectF StarIcon::glyphRect() const {
  return {(width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size};
}

QPainterPath StarIcon::outline(const QRectF& rect, qreal inset) const {
  return StarShape{}.insetBy(inset).outline(rect);
}

} // namespace quillmere
