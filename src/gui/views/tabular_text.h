#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace quillmere {

// Qt 6.4 offers no way to switch on a font's tabular figures, so digits are
// laid out by hand: each digit sits centred in a cell as wide as the widest
// digit of the font, and every other run of text keeps its own advances.

/// The width of one digit cell: the largest advance among "0" to "9".
[[nodiscard]] qreal digitCellWidth(const QFont& font);

/// The advance of \p text with every digit in a digit cell.
[[nodiscard]] qreal tabularTextWidth(const QFont& font, const QString& text);

/// Draws \p text from \p baselineOrigin with the current pen, digits in cells.
void drawTabularText(QPainter& painter, QPointF baselineOrigin, const QFont& font,
                     const QString& text);

/// \p text shortened in the middle with an ellipsis so that its tabular width
/// fits \p width; unchanged when it already fits.
[[nodiscard]] QString elideMiddleTabular(const QFont& font, const QString& text, qreal width);

} // namespace quillmere
