#pragma once

// Renders a widget as a screen of a given device-pixel ratio would show it,
// whatever the screen the program runs on: at 2, a picture twice as wide and
// high, drawn with the widgets' own device-pixel alignment at that ratio.

#include <QImage>
#include <QWidget>

namespace quillmere::testing {

inline QImage renderedAt(QWidget& widget, qreal scale) {
  QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  widget.render(&image);
  return image;
}

/// "name.png" at 1, "name@2x.png" at 2: the names desktops and web pages use.
inline QString scaledFileName(const QString& stem, qreal scale) {
  return scale == 1 ? stem + QStringLiteral(".png") : stem + QStringLiteral("@%1x.png").arg(scale);
}

} // namespace quillmere::testing
