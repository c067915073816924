#pragma once

#include <QFocusFrame>
#include <QPointer>
#include <QRect>
#include <vector>

namespace quillmere {

/// A control whose ring surrounds only a part of it (a drop area rings its
/// box, not its heading).
class FocusRingShape {
public:
  virtual ~FocusRingShape() = default;
  /// The part to surround, in the control's own coordinates.
  [[nodiscard]] virtual QRect focusRingRect() const = 0;
};

/// Gap between a control's edge and its focus ring, and the ring's width.
constexpr int kFocusRingGap = 1;
constexpr qreal kFocusRingWidth = 2;

/// The keyboard focus ring of one window: 2 pixels in the primary colour, one
/// pixel outside the focused control, drawn over the window so that no
/// control's own rectangle clips it. Shown while a control inside \p root has
/// the focus and the focus last came there from the keyboard (Tab, Backtab, a
/// shortcut): a click, or the window manager activating the window, moves the
/// focus without a ring. A QFocusFrame, which assistive technology does not list.
class FocusRing : public QFocusFrame {
  Q_OBJECT

public:
  explicit FocusRing(QWidget* root);

  /// The control the ring surrounds now; null while it is hidden.
  [[nodiscard]] QWidget* target() const;
  /// The rectangle the ring surrounds, in the root's coordinates.
  [[nodiscard]] QRect surroundedRect() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void follow(QWidget* focused);
  void place();
  void unwatch();
  void noteFocusReason(Qt::FocusReason reason);

  QWidget* m_root;
  bool m_fromKeyboard = false;
  QPointer<QWidget> m_target;
  std::vector<QPointer<QWidget>> m_watched;
};

} // namespace quillmere
