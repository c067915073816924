#include "gui/views/tabular_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace quillmere {
namespace {

bool isDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Splits text into runs: each digit alone, and every stretch without digits
// whole, so that kerning inside words survives.
template <typename Visit> void forEachRun(const QString& text, Visit visit) {
  qsizetype start = 0;
  while (start < text.size()) {
    if (isDigit(text[start])) {
      visit(text.mid(start, 1), true);
      ++start;
      continue;
    }
    qsizetype end = start;
    while (end < text.size() && !isDigit(text[end])) {
      ++end;
    }
    visit(text.mid(start, end - start), false);
    start = end;
  }
}

} // namespace

qreal digitCellWidth(const QFont& font) {
  const QFontMetricsF metrics(font);
  qreal widest = 0;
  for (char digit = '0'; digit <= '9'; ++digit) {
    widest = std::max(widest, metrics.horizontalAdvance(QString(QLatin1Char(digit))));
  }
  return widest;
}

qreal tabularTextWidth(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  const qreal cell = digitCellWidth(font);
  qreal width = 0;
  forEachRun(text, [&](const QString& run, bool digit) {
    width += digit ? cell : metrics.horizontalAdvance(run);
  });
  return width;
}

void drawTabularText(QPainter& painter, QPointF baselineOrigin, const QFont& font,
                     const QString& text) {
  const QFontMetricsF metrics(font);
  const qreal cell = digitCellWidth(font);
  painter.setFont(font);
  qreal x = baselineOrigin.x();
  forEachRun(text, [&](const QString& run, bool digit) {
    const qreal advance = metrics.horizontalAdvance(run);
    const qreal offset = digit ? (cell - advance) / 2 : 0;
    painter.drawText(QPointF(x + offset, baselineOrigin.y()), run);
    x += digit ? cell : advance;
  });
}

QString elideMiddleTabular(const QFont& font, const QString& text, qreal width) {
  if (tabularTextWidth(font, text) <= width) {
    return text;
  }
  // Qt elides by the font's own advances; digit cells may be a little wider,
  // so the budget shrinks until the tabular width fits as well.
  const QFontMetricsF metrics(font);
  for (qreal budget = width; budget > 0; budget -= 1) {
    const QString elided = metrics.elidedText(text, Qt::ElideMiddle, budget);
    if (tabularTextWidth(font, elided) <= width) {
      return elided;
    }
  }
  return {};
}

} // namespace quillmere
