/*
 * Draws one line of text, elided in the middle to the widget's current width. The shortened form
 * is worked out anew at each paint and never stored, so a resize needs no bookkeeping. Measuring,
 * eliding and drawing all branch on the same digit mode, since widths from one mode would not fit
 * text drawn in the other.
 */
#include "gui/views/elided_line.h"

#include "gui/views/tabular_text.h"
#include "gui/views/view_accessibility.h"
#include "gui/views/visual_vocabulary.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quillmere {

ElidedLine::ElidedLine(QString text, QFont font, bool muted, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_font(std::move(font)), m_muted(muted) {
  // The layout ignores the hinted width, so a long text cannot widen the window.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  installViewAccessibility();
}

void ElidedLine::setText(QString text) {
  m_text = std::move(text);
  updateGeometry();
  update();
}

void ElidedLine::setTabularDigits(bool tabular) {
  m_tabularDigits = tabular;
  updateGeometry();
  update();
}

QString ElidedLine::displayedText() const {
  const qreal available = width();
  if (m_tabularDigits) {
    return elideMiddleTabular(m_font, m_text, available);
  }
  return QFontMetricsF(m_font).elidedText(m_text, Qt::ElideMiddle, available);
}

QSize ElidedLine::sizeHint() const {
  const qreal textWidth = m_tabularDigits ? tabularTextWidth(m_font, m_text)
                                          : QFontMetricsF(m_font).horizontalAdvance(m_text);
  return {static_cast<int>(std::ceil(textWidth)),
          static_cast<int>(std::ceil(QFontMetricsF(m_font).height()))};
}

QSize ElidedLine::minimumSizeHint() const {
  return {0, sizeHint().height()};
}

void ElidedLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(textColor(palette(), m_muted));
  const QFontMetricsF metrics(m_font);
  // Centres ascent plus descent in the height: height 20, ascent 12 and descent 4 put the baseline
  // at 14, with 2 left above and below.
  const qreal baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
  const QString shown = displayedText();
  if (m_tabularDigits) {
    drawTabularText(painter, QPointF(0, baseline), m_font, shown);
    return;
  }
  painter.setFont(m_font);
  painter.drawText(QPointF(0, baseline), shown);
}

} // namespace quillmere
