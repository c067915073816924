#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;

namespace quillmere {

/// Fills \p path (non-zero winding, anti-aliased) in \p color.
void fillGlyph(QPainter& painter, QPainterPath path, const QColor& color);

/// Strokes \p path with \p lineWidth in \p color: flat ends, mitred joins,
/// no dash. The caller insets the path by half the width to stay inside.
void strokeGlyph(QPainter& painter, const QPainterPath& path, qreal lineWidth, const QColor& color);

} // namespace quillmere
