#pragma once

#include "gui/views/rounded_outline.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <vector>

namespace quillmere {

/// Width and height of the grid the folder glyph is designed on.
constexpr qreal kFolderGridWidth = 24;
constexpr qreal kFolderGridHeight = 20;

/// A folder with a tab, stretched to the rectangle it is drawn in and kept
/// \c inset away from every side.
struct FolderShape {
  qreal inset = 0;

  /// A copy whose inset is this one's plus \p amount.
  [[nodiscard]] FolderShape insetBy(qreal amount) const { return FolderShape{inset + amount}; }
  /// The six corners of the folder before rounding, from the top left of the tab.
  [[nodiscard]] std::vector<QPointF> corners(const QRectF& rect) const;
  /// 1.5 grid units of the smaller of the two scales.
  [[nodiscard]] qreal cornerRadius(const QRectF& rect) const;
  /// The entry, control and exit point of each rounded corner.
  [[nodiscard]] std::vector<RoundedCorner> roundedCorners(const QRectF& rect) const;
  [[nodiscard]] QPainterPath outline(const QRectF& rect) const;
};

[[nodiscard]] QPainterPath folderOutline(const QRectF& rect, qreal inset);

} // namespace quillmere
