/*
 * Paints one line of upper-case text in a tracked heading font and sizes itself to fit. The text
 * is stored as given and converted on demand; sizeHint and paintEvent both use displayedText, so
 * the measured and the drawn text agree.
 */
#include "gui/views/heading_label.h"

#include "gui/views/view_accessibility.h"
#include "gui/views/visual_vocabulary.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace quillmere {

HeadingLabel::HeadingLabel(QString text, bool muted, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_muted(muted),
      m_font(trackedFont(headingFont(), kHeadingTracking)) {
  installViewAccessibility();
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HeadingLabel::setText(QString text) {
  m_text = std::move(text);
  // The width depends on the text, so the layout has to ask for the size hint again. Muting
  // affects only the colour and needs just a repaint.
  updateGeometry();
  update();
}

void HeadingLabel::setMuted(bool muted) {
  m_muted = muted;
  update();
}

QString HeadingLabel::displayedText() const {
  return m_text.toUpper();
}

QSize HeadingLabel::sizeHint() const {
  const QFontMetricsF metrics(m_font);
  // Rounding up keeps a fractional advance from making the widget narrower than its text.
  const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(displayedText())));
  const int height = std::max(kHeadingMinimumHeight, static_cast<int>(std::ceil(metrics.height())));
  return {width, height};
}

QSize HeadingLabel::minimumSizeHint() const {
  return sizeHint();
}

void HeadingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(m_font);
  painter.setPen(textColor(palette(), m_muted));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, displayedText());
}

} // namespace quillmere
