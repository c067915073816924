/*
 * Paints a checkable button by hand: a square at the left edge, a tick inside it while it is on,
 * and the label beside it. QAbstractButton keeps the state and does the toggling; the painting
 * only reads it. The size hint and the painting share the same measures, so the fixed size leaves
 * the label the room it was measured for.
 */
#include "gui/views/choice_box.h"

#include "gui/views/visual_vocabulary.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quillmere {

namespace {

constexpr qreal kBoxSize = 14;
constexpr qreal kTextGap = 10;
constexpr int kHeight = 20;

} // namespace

ChoiceBox::ChoiceBox(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
  setCheckable(true);
  setFont(detailFont());
  // The keyboard reaches it with Tab; a click does not move the focus ring.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  // Only the square and its text take clicks, not the row's empty rest.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(text);
}

QSize ChoiceBox::sizeHint() const {
  const QFontMetricsF metrics(font());
  // Rounded up with one pixel to spare, so that a fractional text width is not cut: 50.3 gives
  // ceil(74.3) + 1 = 76.
  return {static_cast<int>(std::ceil(kBoxSize + kTextGap + metrics.horizontalAdvance(text()))) + 1,
          kHeight};
}

void ChoiceBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.25);
  const QPalette& colours = palette();
  // The half-pixel inset puts a 1-wide outline on whole pixels at scale 1: at height 20 the square
  // spans 3.5 to 16.5 vertically, and its stroke covers 3 to 17.
  const QRectF box(0.5, (height() - kBoxSize) / 2 + 0.5, kBoxSize - 1, kBoxSize - 1);
  if (isChecked()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(primaryColor(colours));
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.71);
    tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.31);
    painter.setPen(QPen(windowBackground(colours), 1.6, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
  } else {
    painter.setPen(QPen(secondaryColor(colours), 1));
    painter.setBrush(faintFill(colours));
    painter.drawRoundedRect(box, kCornerRadius, kCornerRadius);
  }
  painter.setPen(textColor(colours, !isChecked()));
  painter.setFont(font());
  const QRectF textArea(kBoxSize + kTextGap, 0, width() - kBoxSize - kTextGap, height());
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace quillmere
