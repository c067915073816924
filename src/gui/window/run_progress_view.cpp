/*
 * Shows a run's progress as a line of text over a thin bar, with a Stop button beside it. The
 * bar's range decides how it draws: a maximum of 0 makes a segment sweep, anything above the
 * minimum makes a filled share. The show functions switch the range only when the kind of display
 * changes, and must call followRange() after it so that the sweep timer starts or stops. A click
 * on Stop is merely passed on as stopClicked; the button stays active until setStopping(true).
 */
#include "gui/window/run_progress_view.h"

#include "gui/views/rectangle_button.h"
#include "gui/views/visual_vocabulary.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace quillmere {

namespace {

constexpr int kBarHeight = 4;
constexpr int kStopWidth = 112;
constexpr int kSpacing = 16;
// A bar without end shows a third of its length sweeping across in this time.
constexpr qreal kSweepMilliseconds = 1400;
constexpr int kSweepFrameMilliseconds = 33;

} // namespace

// A thin bar in the window's own colours: a faint track, filled in the primary
// colour; without a maximum, a segment sweeps across it.
class ThinProgressBar final : public QProgressBar {
public:
  explicit ThinProgressBar(QWidget* parent) : QProgressBar(parent), m_sweep(this) {
    setTextVisible(false);
    setFixedHeight(kBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sweep.setInterval(kSweepFrameMilliseconds);
    connect(&m_sweep, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Started once and never reset: the sweep's position comes from elapsed time, so late or
    // missed timer ticks make it jump ahead, not slow down.
    m_clock.start();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = rect();
    const qreal radius = track.height() / 2;
    painter.setBrush(hairline(palette()));
    painter.drawRoundedRect(track, radius, radius);
    painter.setBrush(primaryColor(palette()));
    painter.drawRoundedRect(filledPart(track), radius, radius);
  }

  void showEvent(QShowEvent* event) override {
    QProgressBar::showEvent(event);
    // A range set while the bar was hidden left the timer stopped, so the choice is made again on
    // showing.
    followRange();
  }
  void hideEvent(QHideEvent* event) override {
    QProgressBar::hideEvent(event);
    m_sweep.stop();
  }
  void changeEvent(QEvent* event) override {
    QProgressBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
      update();
  }

public:
  // The sweep runs only while there is no maximum and the bar is on screen.
  void followRange() {
    // QProgressBar's setRange is not virtual and cannot do this itself, which is why callers do it
    // after each change of range.
    if (maximum() == 0 && isVisible())
      m_sweep.start();
    else
      m_sweep.stop();
    update();
  }

private:
  // Gives the part of the track to paint. With a maximum, a value of 2,500 in 0 to 10,000 fills 75
  // of a 300-wide track; the clamp keeps a value below the minimum from giving a negative width.
  [[nodiscard]] QRectF filledPart(const QRectF& track) const {
    if (maximum() > minimum()) {
      const qreal share =
          static_cast<qreal>(value() - minimum()) / static_cast<qreal>(maximum() - minimum());
      return {track.left(), track.top(), track.width() * std::clamp(share, 0.0, 1.0),
              track.height()};
    }
    const qreal segment = track.width() / 3;
    const qreal phase =
        std::fmod(static_cast<qreal>(m_clock.elapsed()), kSweepMilliseconds) / kSweepMilliseconds;
    // The segment starts just outside the left edge and ends just outside the right one, so the
    // loop restarts unseen. On a 300-wide track it is 100 wide: left is -100 at 0 ms, 100 at 700
    // ms and nears 300 at 1,400 ms; the intersection cuts off what lies outside.
    const qreal left = -segment + phase * (track.width() + segment);
    return QRectF(left, track.top(), segment, track.height()).intersected(track);
  }

  QTimer m_sweep;
  QElapsedTimer m_clock;
};

QString groupedCount(std::uint64_t count) {
  // The locale is fixed, so the commas do not depend on the system's settings.
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(count));
}

RunProgressView::RunProgressView(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);

  auto* column = new QVBoxLayout();
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // This stretch and its twin below the bar keep text and bar vertically centred beside the
  // button.
  column->addStretch(1);
  m_label = new QLabel(this);
  m_label->setFont(detailFont());
  column->addWidget(m_label);
  m_bar = new ThinProgressBar(this);
  column->addWidget(m_bar);
  column->addStretch(1);
  row->addLayout(column, 1);

  m_stop = new RectangleButton(this);
  m_stop->setText(tr("Stop"));
  m_stop->setLetterSpacing(kButtonTracking);
  m_stop->setFixedWidth(kStopWidth);
  connect(m_stop, &QAbstractButton::clicked, this, &RunProgressView::stopClicked);
  row->addWidget(m_stop);

  applyColours();
}

void RunProgressView::showLooking(std::uint64_t entries) {
  if (m_bar->maximum() != 0) {
    m_bar->setRange(0, 0);
    m_bar->followRange();
  }
  setText(tr("Looking through %1 files\u2026").arg(groupedCount(entries)));
}

void RunProgressView::showRating(std::size_t done, std::size_t total) {
  // The bar counts in ints; a share of ten thousand is finer than it can draw.
  constexpr int kSteps = 10000;
  // The fraction is cut off, so 1 of 3 gives 3,333 and the bar is full only when done reaches
  // total. An empty total gives 0 instead of a division by zero.
  const int filled =
      total == 0 ? 0
                 : static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * kSteps);
  if (m_bar->maximum() != kSteps) {
    m_bar->setRange(0, kSteps);
    m_bar->followRange();
  }
  m_bar->setValue(filled);
  setText(tr("Rating %1 of %2\u2026").arg(groupedCount(done), groupedCount(total)));
}

void RunProgressView::showUndoing(std::size_t done, std::size_t total) {
  // This writes the "Rating" text as well, so the undo text has to be set after it.
  showRating(done, total);
  setText(tr("Undoing %1 of %2\u2026").arg(groupedCount(done), groupedCount(total)));
}

void RunProgressView::setStopping(bool stopping) { m_stop->setEnabled(!stopping); }

QString RunProgressView::text() const { return m_label->text(); }

QProgressBar* RunProgressView::bar() const { return m_bar; }

QAbstractButton* RunProgressView::stopButton() const { return m_stop; }

void RunProgressView::setText(const QString& text) {
  if (m_label->text() == text)
    return;
  m_label->setText(text);
  m_bar->setAccessibleName(text);
}

void RunProgressView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange)
    applyColours();
}

// The label carries a text colour of its own, which would not follow a new palette, so it is
// derived again on each palette change. Starting from the label's palette keeps its other colours.
void RunProgressView::applyColours() {
  QPalette palette = m_label->palette();
  const QColor colour = secondaryColor(this->palette());
  if (palette.color(QPalette::WindowText) == colour)
    return;
  palette.setColor(QPalette::WindowText, colour);
  m_label->setPalette(palette);
}

} // namespace quillmere
