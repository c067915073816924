#include "gui/views/glyph_painting.h"

#include <QPainter>
#include <QPen>

namespace quillmere {
namespace {

// The sharpest joins are the star's points (1 / sin 18 degrees, about 3.2
// line widths long), well inside the limit, so every corner is mitred.
constexpr qreal kMiterLimit = 10;

} // namespace

void fillGlyph(QPainter& painter, QPainterPath path, const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  path.setFillRule(Qt::WindingFill);
  painter.fillPath(path, color);
  painter.restore();
}

void strokeGlyph(QPainter& painter, const QPainterPath& path, qreal lineWidth,
                 const QColor& color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(kMiterLimit);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.restore();
}

} // namespace quillmere
