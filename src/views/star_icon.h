#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace quillmere {

/// Line width of an outlined glyph; the outline is kept inside the glyph's
/// rectangle by insetting the shape by half of it.
constexpr qreal kGlyphLineWidth = 1.25;

/// A star glyph, filled or outlined, \c size pixels square. Draws in the
/// palette's foreground colour unless a colour is set.
class StarIcon : public QWidget {
  Q_OBJECT

public:
  StarIcon(bool filled, qreal size, QWidget* parent = nullptr);

  void setFilled(bool filled);
  [[nodiscard]] bool isFilled() const { return m_filled; }
  [[nodiscard]] qreal glyphSize() const { return m_size; }
  void setColor(QColor color);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool m_filled;
  qreal m_size;
  std::optional<QColor> m_color;
};

} // namespace quillmere
