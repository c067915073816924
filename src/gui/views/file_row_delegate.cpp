/*
 * Measures its font once, then lays out and draws each row from those stored numbers. The size
 * hint and the painting use the same gap and rounded line height, so the text fills exactly what
 * the row has below its gap.
 */
#include "gui/views/file_row_delegate.h"

#include "gui/views/tabular_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quillmere {

FileRowDelegate::FileRowDelegate(QFont font, int gap, QObject* parent)
    : QAbstractItemDelegate(parent), m_font(std::move(font)), m_gap(gap) {
  const QFontMetricsF metrics(m_font);
  m_lineHeight = static_cast<int>(std::ceil(metrics.height()));
  m_ascent = metrics.ascent();
  m_descent = metrics.descent();
}

void FileRowDelegate::setColor(QColor color) {
  m_color = color;
}

QString FileRowDelegate::displayedText(const QString& name, qreal width) const {
  return elideMiddleTabular(m_font, name, width);
}

void FileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  // The gap comes off the top: with gap 6 and line height 15, a row from 21 to 42 has its text in
  // 27 to 42.
  const QRectF line(option.rect.left(), option.rect.top() + m_gap, option.rect.width(),
                    m_lineHeight);
  const QString shown = displayedText(index.data(Qt::DisplayRole).toString(), line.width());
  // The painter belongs to the caller, so the clip, hint and pen set here are undone before it
  // draws anything else.
  painter->save();
  // A row draws nothing outside its line, as a widget of its own would not.
  painter->setClipRect(line, Qt::IntersectClip);
  painter->setRenderHint(QPainter::TextAntialiasing);
  painter->setPen(m_color);
  const qreal baseline = line.top() + (line.height() + m_ascent - m_descent) / 2;
  drawTabularText(*painter, QPointF(line.left(), baseline), m_font, shown);
  painter->restore();
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  return {0, m_gap + m_lineHeight};
}

} // namespace quillmere
