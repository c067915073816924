#include "gui/intake/drop_area_accessibility.h"

#include "gui/intake/drop_area_view.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QMetaObject>

namespace quillmere {
namespace {

class DropAreaAccessible final : public QAccessibleWidget {
public:
  explicit DropAreaAccessible(DropAreaView* view) : QAccessibleWidget(view, QAccessible::Button) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    switch (kind) {
    case QAccessible::Name:
      return QString::fromStdString(area()->state().title);
    case QAccessible::Description:
      return area()->accessibleText();
    default:
      return QAccessibleWidget::text(kind);
    }
  }

  // The heading and the box's lines are the name and the description;
  // listing them again would have them read twice. The refusal is in the
  // description too, and also a notification of its own while it is shown,
  // so that it is read out when it appears.
  [[nodiscard]] int childCount() const override { return refusal() != nullptr ? 1 : 0; }
  [[nodiscard]] QAccessibleInterface* child(int index) const override {
    QWidget* line = refusal();
    return index == 0 && line != nullptr ? QAccessible::queryAccessibleInterface(line) : nullptr;
  }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
    QWidget* line = refusal();
    return child != nullptr && line != nullptr && child->object() == line ? 0 : -1;
  }
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  [[nodiscard]] QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name != pressAction()) {
      QAccessibleWidget::doAction(name);
      return;
    }
    // The folder panel is modal; opening it later lets the assistive
    // technology's request return first.
    QMetaObject::invokeMethod(area(), &DropAreaView::chooseFolder, Qt::QueuedConnection);
  }

private:
  [[nodiscard]] DropAreaView* area() const { return static_cast<DropAreaView*>(widget()); }
  [[nodiscard]] QWidget* refusal() const {
    QLabel* line = area()->refusalLine();
    return line->isVisibleTo(area()) ? line : nullptr;
  }
};

// The refusal line: a notification whose name is the refusal.
class RefusalAccessible final : public QAccessibleWidget {
public:
  explicit RefusalAccessible(QLabel* line) : QAccessibleWidget(line, QAccessible::Notification) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name)
      return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* dropAreaFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("quillmere::DropAreaView") && object != nullptr &&
      object->isWidgetType()) {
    return new DropAreaAccessible(static_cast<DropAreaView*>(object));
  }
  if (className == QLatin1String("QLabel") && object != nullptr) {
    const auto* area = qobject_cast<const DropAreaView*>(object->parent());
    if (area != nullptr && area->refusalLine() == object)
      return new RefusalAccessible(static_cast<QLabel*>(object));
  }
  return nullptr;
}

} // namespace

void installDropAreaAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(dropAreaFactory);
    return true;
  }();
  (void)installed;
}

} // namespace quillmere
