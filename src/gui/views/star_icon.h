#pragma once

#include "gui/views/glyph_icon.h"

namespace quillmere {

/// A star glyph, filled or outlined, \c size pixels square.
class StarIcon : public GlyphIcon {
  Q_OBJECT

public:
  StarIcon(bool filled, qreal size, QWidget* parent = nullptr);

  [[nodiscard]] qreal glyphSize() const { return m_size; }

protected:
  [[nodiscard]] QRectF glyphRect() const override;
  [[nodiscard]] QPainterPath outline(const QRectF& rect, qreal inset) const override;

private:
  qreal m_size;
};

} // namespace quillmere
