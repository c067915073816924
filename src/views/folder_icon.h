#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace quillmere {

/// A folder glyph, filled or outlined, 24 by 20 pixels. Draws in the
/// palette's foreground colour unless a colour is set.
class FolderIcon : public QWidget {
  Q_OBJECT

public:
  explicit FolderIcon(bool filled = false, QWidget* parent = nullptr);

  void setFilled(bool filled);
  [[nodiscard]] bool isFilled() const { return m_filled; }
  void setColor(QColor color);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  bool m_filled;
  std::optional<QColor> m_color;
};

} // namespace quillmere
