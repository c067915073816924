/*
 * Draws a push button whose label is either plain upper-case text or two texts with a row of stars
 * between them. The setters store state and ask for a repaint, and also for a new layout when the
 * label's width may change. sizeHint and paintEvent share labelWidth, so the label is centred by
 * the same measure the layout was given. Painting sets the opacity and a rounded clip, then draws
 * the fill or border, then the label from left to right.
 */
#include "gui/views/rectangle_button.h"

#include "gui/views/device_pixels.h"
#include "gui/views/glyph_painting.h"
#include "gui/views/rounded_rect.h"
#include "gui/views/star_shape.h"
#include "gui/views/visual_vocabulary.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace quillmere {
namespace {

constexpr int kMinimumHeight = 44;
constexpr qreal kDisabledOpacity = 0.25;
constexpr qreal kPressedOpacity = 0.7;
constexpr qreal kBorderWidth = 1;
constexpr qreal kStarSize = 11;
constexpr qreal kStarSpacing = 2;
constexpr qreal kStarsMargin = 8;

// The space between the leading and trailing texts: a margin on either side, and gaps only between
// stars. Three stars take 16 + 33 + 4 = 53. Without stars both margins remain, and the early
// return avoids counting a negative gap.
qreal starsWidth(int stars) {
  if (stars <= 0) {
    return 2 * kStarsMargin;
  }
  return 2 * kStarsMargin + stars * kStarSize + (stars - 1) * kStarSpacing;
}

} // namespace

RectangleButton::RectangleButton(QWidget* parent) : QAbstractButton(parent), m_font(buttonFont()) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(kMinimumHeight);
  // The keyboard reaches it with Tab; a click does not move the focus ring.
  setFocusPolicy(Qt::TabFocus);
}

// Space presses the button on its own; Enter does as well, as with the
// desktop's buttons.
void RectangleButton::keyPressEvent(QKeyEvent* event) {
  const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the keypad carries KeypadModifier, so that bit is ignored; with any other modifier
  // the key goes to the base class. Auto-repeat is left out so that holding Enter does not click
  // again here.
  if (isEnter && (event->modifiers() & ~Qt::KeypadModifier) == 0 && !event->isAutoRepeat()) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void RectangleButton::setProminent(bool prominent) {
  if (prominent == m_prominent)
    return;
  m_prominent = prominent;
  update();
}

void RectangleButton::setLetterSpacing(qreal letterSpacing) {
  m_letterSpacing = letterSpacing;
  m_font = trackedFont(m_font, letterSpacing);
  updateGeometry();
  update();
}

void RectangleButton::setTrailingStarsLabel(QString leading, int stars, QString trailing) {
  // The flag is tested too, so that a first call takes effect even when its values equal the
  // members' defaults.
  if (m_hasStarsLabel && stars == m_stars && leading == m_leading && trailing == m_trailing)
    return;
  m_hasStarsLabel = true;
  m_leading = std::move(leading);
  m_stars = stars;
  m_trailing = std::move(trailing);
  // text() then holds both parts without the stars, while measuring and drawing read the separate
  // members.
  setText(m_leading + QLatin1Char(' ') + m_trailing);
  updateGeometry();
  update();
}

qreal RectangleButton::currentOpacity() const {
  // Disabled is tested first, so it wins over pressed.
  if (!isEnabled()) {
    return kDisabledOpacity;
  }
  return isDown() ? kPressedOpacity : 1.0;
}

QString RectangleButton::displayedText() const {
  if (!m_hasStarsLabel) {
    return text().toUpper();
  }
  return m_leading.toUpper() + QLatin1Char(' ') + m_trailing.toUpper();
}

qreal RectangleButton::labelWidth() const {
  const QFontMetricsF metrics(m_font);
  if (!m_hasStarsLabel) {
    return metrics.horizontalAdvance(text().toUpper());
  }
  return metrics.horizontalAdvance(m_leading.toUpper()) + starsWidth(m_stars) +
         metrics.horizontalAdvance(m_trailing.toUpper());
}

QSize RectangleButton::sizeHint() const {
  // The tracking is added once more for the inset that paintEvent leaves before the label.
  return {static_cast<int>(std::ceil(m_letterSpacing + labelWidth())), kMinimumHeight};
}

QSize RectangleButton::minimumSizeHint() const {
  return sizeHint();
}

void RectangleButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(currentOpacity());

  const QRectF bounds = snappedToDevicePixels(painter, QRectF(rect()));
  const QPainterPath shape = continuousRoundedRect(bounds, kCornerRadius);
  // The clip stays on for the label too, so text wider than the button is cut off at the rounded
  // edge.
  painter.setClipPath(shape);
  const QColor labelColor = m_prominent ? windowBackground(palette()) : primaryColor(palette());
  if (m_prominent) {
    painter.fillPath(shape, primaryColor(palette()));
  } else {
    // Half the line width in from the edge keeps the whole border inside.
    const qreal width = deviceLineWidth(painter, kBorderWidth);
    QPen pen(hairline(palette()), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // The path is the border's centre line, half a width in, so its radius shrinks by as much to
    // keep the outer edge at kCornerRadius: 2 with a line of 1 gives 1.5.
    painter.drawPath(
        continuousRoundedRect(strokeRectInside(bounds, width), kCornerRadius - width / 2));
  }

  // The leading inset equals the tracking, which balances the space the
  // tracking leaves after the last character.
  const QFontMetricsF metrics(m_font);
  const QRectF labelArea = bounds.adjusted(m_letterSpacing, 0, 0, 0);
  // With bounds 300 wide from 0, tracking 2 and a label of 98, x is 2 + (298 - 98) / 2 = 102. The
  // label ends at 200, of which the last 2 are tracking, so 102 stays free on both sides.
  qreal x = labelArea.left() + (labelArea.width() - labelWidth()) / 2;
  // Centres the font's full height, not the letters: ascent 12 and descent 4 put the baseline 4
  // below the middle, with 8 above and 8 below it.
  const qreal baseline = bounds.center().y() + (metrics.ascent() - metrics.descent()) / 2;
  painter.setFont(m_font);
  painter.setPen(labelColor);
  if (!m_hasStarsLabel) {
    painter.drawText(QPointF(x, baseline), text().toUpper());
    return;
  }
  painter.drawText(QPointF(x, baseline), m_leading.toUpper());
  x += metrics.horizontalAdvance(m_leading.toUpper()) + kStarsMargin;
  for (int star = 0; star < m_stars; ++star) {
    const QRectF starRect(x, bounds.center().y() - kStarSize / 2, kStarSize, kStarSize);
    // fillGlyph saves and restores the painter, so the pen and font still hold for the trailing
    // text.
    fillGlyph(painter, StarShape{}.outline(starRect), labelColor);
    x += kStarSize + kStarSpacing;
  }
  // The loop also adds a gap after the last star. Taking it back makes the total equal starsWidth:
  // 8 + 39 + 8 - 2 = 53 for three stars.
  x += kStarsMargin - (m_stars > 0 ? kStarSpacing : 0);
  painter.drawText(QPointF(x, baseline), m_trailing.toUpper());
}

} // namespace quillmere
