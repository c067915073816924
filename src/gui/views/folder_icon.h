#pragma once

#include "gui/views/glyph_icon.h"

namespace quillmere {

/// A folder glyph, filled or outlined, 24 by 20 pixels.
class FolderIcon : public GlyphIcon {
  Q_OBJECT

public:
  explicit FolderIcon(bool filled = false, QWidget* parent = nullptr);

protected:
  [[nodiscard]] QRectF glyphRect() const override;
  [[nodiscard]] QPainterPath outline(const QRectF& rect, qreal inset) const override;
};

} // namespace quillmere
