#include "gui/views/focus_ring.h"

#include "gui/views/device_pixels.h"
#include "gui/views/rounded_rect.h"
#include "gui/views/visual_vocabulary.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <functional>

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

// Hands on the reason each control inside \p root gets the focus for.
class FocusReasonFilter final : public QObject {
public:
  FocusReasonFilter(QWidget* root, std::function<void(Qt::FocusReason)> note, QObject* parent)
      : QObject(parent), m_root(root), m_note(std::move(note)) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusIn)
      return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (widget != nullptr && m_root->isAncestorOf(widget))
      m_note(static_cast<const QFocusEvent*>(event)->reason());
    return false;
  }

private:
  QWidget* m_root;
  std::function<void(Qt::FocusReason)> m_note;
};

} // namespace

FocusRing::FocusRing(QWidget* root) : QFocusFrame(root), m_root(root) {
  setAcceptDrops(false);
  // The reason a control got the focus travels only in its focus-in event,
  // which arrives just before focusChanged.
  qApp->installEventFilter(new FocusReasonFilter(
      root, [this](Qt::FocusReason reason) { noteFocusReason(reason); }, this));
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

// The keyboard shows the ring and the mouse hides it. The focus the program
// moves itself (to Stop and back around a run, to the star the arrows chose)
// and the focus a window gets back when it is activated again keep the ring
// as it was, so that it follows the person's last way of moving it.
void FocusRing::noteFocusReason(Qt::FocusReason reason) {
  switch (reason) {
  case Qt::TabFocusReason:
  case Qt::BacktabFocusReason:
  case Qt::ShortcutFocusReason:
    m_fromKeyboard = true;
    return;
  case Qt::MouseFocusReason:
    m_fromKeyboard = false;
    return;
  default:
    return;
  }
}

void FocusRing::place() {
  if (!m_target || !m_fromKeyboard || !m_target->isVisibleTo(m_root)) {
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
