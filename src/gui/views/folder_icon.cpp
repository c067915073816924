/*
 * Draws the folder at its grid size, one pixel per grid unit, by passing the box and inset it is
 * given on to a FolderShape.
 */
#include "gui/views/folder_icon.h"

#include "gui/views/folder_shape.h"

namespace quillmere {

FolderIcon::FolderIcon(bool filled, QWidget* parent) : GlyphIcon(filled, parent) {
  setFixedSize(static_cast<int>(kFolderGridWidth), static_cast<int>(kFolderGridHeight));
}

QRectF FolderIcon::glyphRect() const {
  return {0, 0, kFolderGridWidth, kFolderGridHeight};
}

QPainterPath FolderIcon::outline(const QRectF& rect, qreal inset) const {
  return FolderShape{}.insetBy(inset).outline(rect);
}

} // namespace quillmere
