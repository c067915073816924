#include "gui/views/focus_ring.h"

#include "gui/views/device_pixels.h"
#include "gui/views/rounded_rect.h"
#include "gui/views/visual_vocabulary.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace quillmere {
namespace {

constexpr int kOutset = kFocusRingGap + static_cast<int>(kFocusRingWidth);

bool movesOrHides(QEvent::Type type) {
  switch (type) {
  case QEvent::Move:
  case QEvent::Resize:
  case QEvent::Show:
  case QEvent::Hide:
  case QEvent::ParentChange:
    return true;
  default:
    return false;
  }
}

} // namespace

FocusRing::FocusRing(QWidget* root) : QFocusFrame(root), m_root(root) {
  setAcceptDrops(false);
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { follow(now); });
  follow(QApplication::focusWidget());
}

QWidget* FocusRing::target() const {
  return isVisibleTo(m_root) ? m_target.data() : nullptr;
}

QRect FocusRing::surroundedRect() const {
  if (!m_target) {
    return {};
  }
  const auto* shaped = dynamic_cast<const FocusRingShape*>(m_target.data());
  const QRect local = shaped != nullptr ? shaped->focusRingRect() : m_target->rect();
  return local.translated(m_target->mapTo(m_root, QPoint(0, 0)));
}

void FocusRing::follow(QWidget* focused) {
  unwatch();
  const bool ours = focused != nullptr && focused != m_root && m_root->isAncestorOf(focused);
  m_target = ours ? focused : nullptr;
  if (m_target) {
    // The ring moves with the control and with every container around it.
    for (QWidget* widget = m_target; widget != nullptr && widget != m_root;
         widget = widget->parentWidget()) {
      widget->installEventFilter(this);
      m_watched.emplace_back(widget);
    }
  }
  place();
}

void FocusRing::unwatch() {
  for (const QPointer<QWidget>& widget : m_watched) {
    if (widget) {
      widget->removeEventFilter(this);
    }
  }
  m_watched.clear();
}

void FocusRing::place() {
  if (!m_target || !m_target->isVisibleTo(m_root)) {
    hide();
    return;
  }
  setGeometry(surroundedRect().adjusted(-kOutset, -kOutset, kOutset, kOutset));
  raise();
  show();
  update();
}

bool FocusRing::eventFilter(QObject*, QEvent* event) {
  if (movesOrHides(event->type())) {
    place();
  }
  return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal width = deviceLineWidth(painter, kFocusRingWidth);
  const QRectF ring = strokeRectInside(snappedToDevicePixels(painter, QRectF(rect())), width);
  QPen pen(primaryColor(palette()), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(continuousRoundedRect(ring, kCornerRadius + kOutset - width / 2));
}

} // namespace quillmere
