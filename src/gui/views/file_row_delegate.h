#pragma once

#include <QAbstractItemDelegate>
#include <QColor>
#include <QFont>

namespace quillmere {

/// Draws the rows of a FileList: each name on one line in its font, digits of
/// equal width, shortened in the middle when the row is too narrow, in one
/// colour. A row is the line of text with the gap to the row above on top.
class FileRowDelegate final : public QAbstractItemDelegate {
  Q_OBJECT

public:
  FileRowDelegate(QFont font, int gap, QObject* parent = nullptr);

  void setColor(QColor color);
  [[nodiscard]] QColor color() const { return m_color; }
  /// The height of one line of text, without the gap.
  [[nodiscard]] int lineHeight() const { return m_lineHeight; }
  [[nodiscard]] int gap() const { return m_gap; }
  /// \p name as drawn on a line \p width pixels wide, ellipsis included.
  [[nodiscard]] QString displayedText(const QString& name, qreal width) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  /// Every row is as high as the next; the width is whatever the list offers.
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                               const QModelIndex& index) const override;

private:
  QFont m_font;
  int m_gap;
  int m_lineHeight;
  qreal m_ascent;
  qreal m_descent;
  QColor m_color;
};

} // namespace quillmere
