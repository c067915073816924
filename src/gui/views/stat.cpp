/*
 * Shows a whole number in digit cells of equal width above a heading label. Stat arranges the two
 * child widgets and passes calls on to them, while StatValue holds the number and the muted flag.
 * Measuring, painting and the spoken phrase all take the number from StatValue::text(), so they
 * cannot disagree.
 */
#include "gui/views/stat.h"

#include "gui/views/heading_label.h"
#include "gui/views/tabular_text.h"
#include "gui/views/view_accessibility.h"
#include "gui/views/visual_vocabulary.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace quillmere {
namespace {

constexpr qreal kValueTracking = -0.5;
constexpr int kSpacing = 2;

} // namespace

StatValue::StatValue(qint64 value, bool muted, QWidget* parent)
    : QWidget(parent), m_value(value), m_muted(muted),
      m_font(trackedFont(statValueFont(), kValueTracking)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatValue::setValue(qint64 value) {
  if (value == m_value)
    return;
  m_value = value;
  // With a fixed size policy the layout goes by the size hint, so it must hear of a change such as
  // 9 to 10, which needs one more digit cell.
  updateGeometry();
  update();
}

QString StatValue::text() const {
  return QString::number(m_value);
}

QSize StatValue::sizeHint() const {
  const QFont& valueFont = m_font;
  return {static_cast<int>(std::ceil(tabularTextWidth(valueFont, text()))),
          static_cast<int>(std::ceil(QFontMetricsF(valueFont).height()))};
}

QSize StatValue::minimumSizeHint() const {
  return sizeHint();
}

void StatValue::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(textColor(palette(), m_muted));
  const QFont& valueFont = m_font;
  // Text is placed by its baseline; the ascent brings the top of the line to y = 0.
  drawTabularText(painter, QPointF(0, QFontMetricsF(valueFont).ascent()), valueFont, text());
}

Stat::Stat(qint64 value, QString label, bool muted, QWidget* parent)
    : QWidget(parent), m_value(new StatValue(value, muted, this)),
      m_label(new HeadingLabel(std::move(label), muted, this)) {
  installViewAccessibility();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  layout->addWidget(m_value, 0, Qt::AlignLeft);
  layout->addWidget(m_label, 0, Qt::AlignLeft);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Stat::setValue(qint64 value) {
  m_value->setValue(value);
}

qint64 Stat::value() const {
  return m_value->value();
}

QString Stat::valueText() const {
  return m_value->text();
}

QString Stat::labelText() const {
  return m_label->displayedText();
}

QString Stat::spokenText() const {
  // Lower case lets the label read on from the count: 3 and "Not found" give "3 not found".
  return valueText() + QLatin1Char(' ') + m_label->text().toLower();
}

bool Stat::isMuted() const {
  return m_value->isMuted();
}

} // namespace quillmere
