#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace quillmere::testing {

/// Black text on a white window: the light appearance.
inline QPalette lightPalette() {
  QPalette palette;
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, Qt::black);
  }
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Window, Qt::white);
  return palette;
}

/// White text on a near-black window: the dark appearance.
inline QPalette darkPalette() {
  QPalette palette;
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, Qt::white);
  }
  palette.setColor(QPalette::Base, QColor(30, 30, 30));
  palette.setColor(QPalette::Window, QColor(30, 30, 30));
  return palette;
}

/// A shown top-level window of the given width that paints its background and
/// holds \p content, as the main window will.
inline std::unique_ptr<QWidget> host(QWidget* content, int width,
                                     const QPalette& palette = lightPalette()) {
  auto window = std::make_unique<QWidget>();
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(window.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  layout->addStretch();
  window->resize(width, 600);
  window->show();
  QCoreApplication::processEvents();
  return window;
}

/// The grey level of the darkest pixel inside \p area of \p image.
inline int darkestGrey(const QImage& image, QRect area) {
  int darkest = 255;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
  }
  return darkest;
}

/// What a window shows of \p widget, background included.
inline QImage seen(QWidget* widget) {
  QWidget* window = widget->window();
  const QImage all = window->grab().toImage();
  return all.copy(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
}

inline std::unique_ptr<QMimeData> urlData(const QList<QUrl>& urls) {
  auto data = std::make_unique<QMimeData>();
  data->setUrls(urls);
  return data;
}

// Drag events go to the window, which routes them to the widget under the
// point that accepts drops, exactly as a drag from the file manager would.
inline bool dragEnter(QWidget* window, QPoint at, const QMimeData* data) {
  QDragEnterEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window->windowHandle(), &event);
  return event.isAccepted();
}

inline void dragLeave(QWidget* window) {
  QDragLeaveEvent event;
  QCoreApplication::sendEvent(window->windowHandle(), &event);
}

inline bool drop(QWidget* window, QPoint at, const QList<QUrl>& urls) {
  const auto data = urlData(urls);
  dragEnter(window, at, data.get());
  QDropEvent event(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window->windowHandle(), &event);
  return event.isAccepted();
}

} // namespace quillmere::testing
