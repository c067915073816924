/*
 * Lays out an icon beside two lines of text and paints the rounded box behind them. The
 * constructor builds the child widgets and layouts once, and setLines later changes only their
 * content. The border depends on a stored highlight: setHighlight records it and requests a
 * repaint, and paintEvent then blends two palette colours by that amount.
 */
#include "gui/intake/drop_area_box.h"

#include "gui/views/device_pixels.h"
#include "gui/views/elided_line.h"
#include "gui/views/folder_icon.h"
#include "gui/views/rounded_rect.h"
#include "gui/views/visual_vocabulary.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kMinimumHeight = 76;
constexpr int kSideMargin = 22;
constexpr int kIconToText = 18;
constexpr int kLineSpacing = 2;
constexpr qreal kBorderWidth = 1;

// Interpolates each channel, alpha included, without clamping the amount: at 0.25, a channel going
// from 0.2 to 0.6 becomes 0.3.
QColor blend(const QColor& from, const QColor& to, qreal amount) {
  const auto mix = [amount](float a, float b) { return a + static_cast<float>(amount) * (b - a); };
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                          mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

} // namespace

DropAreaBox::DropAreaBox(QWidget* parent)
    : QWidget(parent), m_icon(new FolderIcon(false, this)),
      m_nameLine(new ElidedLine({}, folderNameFont(), false, this)),
      m_pathLine(new ElidedLine({}, detailFont(), true, this)) {
  setMinimumHeight(kMinimumHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

  auto* lines = new QVBoxLayout;
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(kLineSpacing);
  lines->addWidget(m_nameLine);
  lines->addWidget(m_pathLine);

  auto* content = new QHBoxLayout(this);
  content->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  content->setSpacing(kIconToText);
  content->addWidget(m_icon, 0, Qt::AlignVCenter);
  content->addLayout(lines, 1);
  // Keeps the two lines together as a centred block instead of stretching their layout over the
  // box's full height.
  content->setAlignment(lines, Qt::AlignVCenter);
}

void DropAreaBox::setLines(const QString& nameLine, const QString& pathLine, bool hasFolder) {
  m_nameLine->setText(nameLine);
  m_pathLine->setText(pathLine);
  m_icon->setFilled(hasFolder);
}

void DropAreaBox::setHighlight(qreal highlight) {
  m_highlight = highlight;
  update();
}

// Computed from the current palette on each call, so no stored colour can go stale when the
// palette changes.
QColor DropAreaBox::borderColor() const {
  return blend(hairline(palette()), primaryColor(palette()), m_highlight);
}

void DropAreaBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Edges and the border's width sit on whole device pixels, so that the
  // border stays one crisp line at fractional scale factors.
  const QRectF bounds = snappedToDevicePixels(painter, QRectF(rect()));
  painter.fillPath(continuousRoundedRect(bounds, kCornerRadius), faintFill(palette()));

  // The border is drawn half its width inside the edge so that all of it
  // stays within the box.
  const qreal width = deviceLineWidth(painter, kBorderWidth);
  QPen pen(borderColor(), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The corner radius shrinks by the same half width as the path, so the stroke's outer edge
  // follows the fill's corner: a width of 1 takes 0.5 off.
  painter.drawPath(
      continuousRoundedRect(strokeRectInside(bounds, width), kCornerRadius - width / 2));
}

} // namespace quillmere
