// Hairlines, borders and the focus ring at the scale factor the test runs at
// (QT_SCALE_FACTOR, set by the test command): each line must cover whole
// device pixels, so that a row or column across it meets only the colours on
// either side and the line's own colour at full strength, never a half-tone
// pixel of a line smeared over two.

#include "gui/intake/drop_area_box.h"
#include "gui/views/device_pixels.h"
#include "gui/views/divider.h"
#include "gui/views/focus_ring.h"
#include "gui/views/rectangle_button.h"
#include "gui/views/visual_vocabulary.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <functional>

using namespace quillmere;

namespace {

// Odd logical positions: at 1.25 and 1.5 every edge of the part falls
// between device pixels unless the drawing moves it.
constexpr QPoint kPlace(5, 7);

// The window's background, as the column behind every part.
class Host final : public QWidget {
public:
  Host() { resize(240, 140); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), windowBackground(palette()));
  }
};

// What full coverage gives: each colour painted over the ones before it.
QColor layered(std::initializer_list<QColor> colours) {
  QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  for (const QColor& colour : colours)
    painter.fillRect(QRect(0, 0, 1, 1), colour);
  painter.end();
  return image.pixelColor(0, 0);
}

bool near(const QColor& a, const QColor& b) {
  constexpr int kTolerance = 2;
  return std::abs(a.red() - b.red()) <= kTolerance &&
         std::abs(a.green() - b.green()) <= kTolerance &&
         std::abs(a.blue() - b.blue()) <= kTolerance;
}

QString describe(const QColor& colour) {
  return colour.name();
}

// One crossing of a line: from a logical point outside the part, across the
// line, to a point inside it, with the colours expected on either side.
struct Crossing {
  QPointF from;
  QPointF to;
  QColor outside;
  QColor line;
  QColor inside;
  // The line's width in device pixels at \p scale.
  std::function<int(qreal scale)> devicePixels;
};

// A line drawn with a width of whole device pixels, at least one.
std::function<int(qreal)> strokeOf(qreal width) {
  return [width](qreal scale) { return std::max(1, static_cast<int>(std::lround(width * scale))); };
}

// A filled band from \p from to \p to, edges rounded to device pixels.
std::function<int(qreal)> bandOf(qreal from, qreal to) {
  return [from, to](qreal scale) {
    return std::max(1, static_cast<int>(std::lround(to * scale) - std::lround(from * scale)));
  };
}

} // namespace

Q_DECLARE_METATYPE(std::function<Crossing(Host&)>)

class DevicePixelsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void linesCoverWholeDevicePixels_data();
  void linesCoverWholeDevicePixels();
  void snappingMovesEdgesOntoDevicePixels_data();
  void snappingMovesEdgesOntoDevicePixels();

private:
  qreal m_scale = 1;
};

void DevicePixelsTest::initTestCase() {
  const QByteArray asked = qgetenv("QT_SCALE_FACTOR");
  QVERIFY2(!asked.isEmpty(), "the test command sets QT_SCALE_FACTOR");
  m_scale = asked.toDouble();
  Host probe;
  probe.show();
  QVERIFY(QTest::qWaitForWindowExposed(&probe));
  QCOMPARE(probe.devicePixelRatioF(), m_scale);
}

void DevicePixelsTest::linesCoverWholeDevicePixels_data() {
  QTest::addColumn<std::function<Crossing(Host&)>>("make");

  QTest::newRow("divider") << std::function<Crossing(Host&)>([](Host& host) {
    auto* divider = new Divider(&host);
    divider->setGeometry(QRect(kPlace, QSize(200, 1)));
    divider->show();
    const QColor background = windowBackground(host.palette());
    const qreal x = kPlace.x() + 100.5;
    return Crossing{{x, kPlace.y() - 3.0},
                    {x, kPlace.y() + 4.0},
                    background,
                    layered({background, hairline(host.palette())}),
                    background,
                    bandOf(kPlace.y(), kPlace.y() + 1)};
  });

  const auto button = [](bool top) {
    return std::function<Crossing(Host&)>([top](Host& host) {
      auto* part = new RectangleButton(&host);
      part->setText(QStringLiteral("Match selects"));
      part->setGeometry(QRect(kPlace, QSize(201, 45)));
      part->show();
      const QColor background = windowBackground(host.palette());
      const QColor line = layered({background, hairline(host.palette())});
      const QRect box = part->geometry();
      if (top) {
        const qreal x = box.center().x() + 0.5;
        return Crossing{{x, box.top() - 3.0}, {x, box.top() + 4.0}, background, line,
                        background,           strokeOf(1)};
      }
      const qreal y = box.center().y() + 0.5;
      return Crossing{{box.right() + 4.0, y},
                      {box.right() - 3.0, y},
                      background,
                      line,
                      background,
                      strokeOf(1)};
    });
  };
  QTest::newRow("button border, top edge") << button(true);
  QTest::newRow("button border, right edge") << button(false);

  const auto dropBox = [](bool left) {
    return std::function<Crossing(Host&)>([left](Host& host) {
      auto* box = new DropAreaBox(&host);
      box->setGeometry(QRect(kPlace, QSize(221, 77)));
      box->show();
      const QColor background = windowBackground(host.palette());
      const QColor fill = layered({background, faintFill(host.palette())});
      const QColor line = layered({background, faintFill(host.palette()), box->borderColor()});
      const QRect edges = box->geometry();
      if (left) {
        const qreal y = edges.center().y() + 0.5;
        return Crossing{
            {edges.left() - 3.0, y}, {edges.left() + 5.0, y}, background, line, fill, strokeOf(1)};
      }
      const qreal x = edges.center().x() + 0.5;
      return Crossing{{x, edges.bottom() + 4.0},
                      {x, edges.bottom() - 4.0},
                      background,
                      line,
                      fill,
                      strokeOf(1)};
    });
  };
  QTest::newRow("drop area border, left edge") << dropBox(true);
  QTest::newRow("drop area border, bottom edge") << dropBox(false);

  QTest::newRow("focus ring") << std::function<Crossing(Host&)>([](Host& host) {
    auto* ring = new FocusRing(&host);
    auto* part = new RectangleButton(&host);
    part->setText(QStringLiteral("Match selects"));
    part->setGeometry(QRect(kPlace + QPoint(10, 10), QSize(151, 45)));
    part->show();
    part->setFocus(Qt::TabFocusReason);
    if (ring->target() != part)
      qWarning("the ring does not follow the focused button");
    const QColor background = windowBackground(host.palette());
    const QRect around = ring->geometry();
    const qreal y = around.center().y() + 0.5;
    // Outside the ring and in its gap lies the window's background.
    return Crossing{{around.left() - 3.0, y},
                    {around.left() + kFocusRingWidth + kFocusRingGap / 4.0, y},
                    background,
                    layered({background, primaryColor(host.palette())}),
                    background,
                    strokeOf(kFocusRingWidth)};
  });
}

void DevicePixelsTest::linesCoverWholeDevicePixels() {
  QFETCH(std::function<Crossing(Host&)>, make);
  Host host;
  host.show();
  QApplication::setActiveWindow(&host);
  QVERIFY(QTest::qWaitForWindowActive(&host));
  const Crossing crossing = make(host);
  QApplication::processEvents();
  const QImage image = host.grab().toImage();
  QCOMPARE(image.devicePixelRatio(), m_scale);

  // The device pixels along the crossing, outside first.
  const QPoint from = (crossing.from * m_scale).toPoint();
  const QPoint to = (crossing.to * m_scale).toPoint();
  const QPoint step((to.x() > from.x()) - (to.x() < from.x()),
                    (to.y() > from.y()) - (to.y() < from.y()));
  QVERIFY(step.x() == 0 || step.y() == 0);
  int linePixels = 0;
  QString seen;
  for (QPoint at = from; at != to + step; at += step) {
    const QColor colour = image.pixelColor(at);
    seen += describe(colour) + QLatin1Char(' ');
    if (near(colour, crossing.line) && !near(colour, crossing.outside) &&
        !near(colour, crossing.inside)) {
      ++linePixels;
      continue;
    }
    QVERIFY2(near(colour, crossing.outside) || near(colour, crossing.inside),
             qPrintable(QStringLiteral("a half-tone pixel at (%1, %2): %3 (expected %4, %5 or %6)")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(seen, describe(crossing.outside), describe(crossing.line),
                                 describe(crossing.inside))));
  }
  const int expected = crossing.devicePixels(m_scale);
  QVERIFY2(linePixels == expected, qPrintable(QStringLiteral("%1 line pixels, expected %2: %3")
                                                  .arg(linePixels)
                                                  .arg(expected)
                                                  .arg(seen)));
}

void DevicePixelsTest::snappingMovesEdgesOntoDevicePixels_data() {
  QTest::addColumn<QRectF>("logical");
  QTest::addColumn<QPointF>("offset");
  QTest::newRow("at the origin") << QRectF(0, 0, 10, 1) << QPointF(0, 0);
  QTest::newRow("odd offset") << QRectF(0, 0, 11, 1) << QPointF(5, 7);
  QTest::newRow("fractional rectangle") << QRectF(0.3, 0.6, 9.7, 0.4) << QPointF(3, 3);
}

void DevicePixelsTest::snappingMovesEdgesOntoDevicePixels() {
  QFETCH(QRectF, logical);
  QFETCH(QPointF, offset);
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(m_scale);
  QPainter painter(&image);
  painter.translate(offset);
  const QRectF device = painter.deviceTransform().mapRect(snappedToDevicePixels(painter, logical));
  for (const qreal edge : {device.left(), device.top(), device.right(), device.bottom()})
    QCOMPARE(edge, std::round(edge));
  QVERIFY(device.height() >= 1);
  QVERIFY(device.width() >= 1);
  const qreal width = deviceLineWidth(painter, 1);
  QCOMPARE(width * m_scale, std::max<qreal>(1, std::round(m_scale)));
}

QTEST_MAIN(DevicePixelsTest)
#include "device_pixels_test.moc"
