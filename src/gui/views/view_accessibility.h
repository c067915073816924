#pragma once

#include <QAccessibleWidget>

namespace quillmere {

/// Has assistive technology read the building blocks as what they show:
/// headings, stats and text lines as static text with their text, and
/// containers with only the children that are shown. Safe to call often;
/// installs once.
void installViewAccessibility();

/// A widget as assistive technology sees it, listing only the child widgets
/// that are not hidden: a part the window does not show is not there.
class ShownChildrenAccessible : public QAccessibleWidget {
public:
  explicit ShownChildrenAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client,
                                   const QString& name = QString());

  [[nodiscard]] int childCount() const override;
  [[nodiscard]] QAccessibleInterface* child(int index) const override;
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;

protected:
  /// The children listed, in the widget's own order.
  [[nodiscard]] virtual QList<QWidget*> shownChildren() const;
};

} // namespace quillmere
