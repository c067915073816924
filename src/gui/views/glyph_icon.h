#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>
#include <optional>

namespace quillmere {

/// Line width of an outlined glyph; the outline is kept inside the glyph's
/// rectangle by insetting the shape by half of it.
constexpr qreal kGlyphLineWidth = 1.25;

/// A glyph drawn filled or as an outline inside its edge, in the palette's
/// foreground colour unless a colour is set. Filled and outlined glyphs cover
/// the same rectangle, so switching never moves what is around them.
class GlyphIcon : public QWidget {
  Q_OBJECT

public:
  void setFilled(bool filled);
  [[nodiscard]] bool isFilled() const { return m_filled; }
  void setColor(QColor color);

  QSize sizeHint() const override;

protected:
  GlyphIcon(bool filled, QWidget* parent);

  /// Where the glyph lies in the widget.
  [[nodiscard]] virtual QRectF glyphRect() const = 0;
  /// The glyph's shape, kept \p inset away from every side of \p rect.
  [[nodiscard]] virtual QPainterPath outline(const QRectF& rect, qreal inset) const = 0;

  void paintEvent(QPaintEvent* event) override;

private:
  bool m_filled;
  std::optional<QColor> m_color;
};

} // namespace quillmere
