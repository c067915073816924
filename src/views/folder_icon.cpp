/*
 * Paints a folder glyph in a widget of fixed size; a change of fill or colour only stores the
 * value and schedules a repaint that reads it.
 */
#include "views/folder_icon.h"

#include "views/folder_shape.h"
#include "views/glyph_painting.h"
#include "views/star_icon.h"

#include <QPainter>
#include <QPalette>

namespace quillmere {

FolderIcon::FolderIcon(bool filled, QWidget* parent) : QWidget(parent), m_filled(filled) {
  setFixedSize(static_cast<int>(kFolderGridWidth), static_cast<int>(kFolderGridHeight));
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FolderIcon::setFilled(bool filled) {
  if (filled == m_filled) {
    return;
  }
  m_filled = filled;
  update();
}

// Once set, a colour keeps overriding the palette, as nothing here empties m_color again.
void FolderIcon::setColor(QColor color) {
  m_color = color;
  update();
}

QSize FolderIcon::sizeHint() const {
  return size();
}

void FolderIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor color = m_color.value_or(palette().color(QPalette::WindowText));
  const QRectF glyph(0, 0, kFolderGridWidth, kFolderGridHeight);
  if (m_filled) {
    fillGlyph(painter, FolderShape{}.outline(glyph), color);
    return;
  }
  // A stroke straddles its path, so without the inset up to 0.625 of the 1.25 pixels could fall
  // outside the widget and be clipped.
  strokeGlyph(painter, FolderShape{}.insetBy(kGlyphLineWidth / 2).outline(glyph), kGlyphLineWidth,
              color);
}

} // namespace quillmere
