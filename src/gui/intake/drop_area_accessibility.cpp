#include "gui/intake/drop_area_accessibility.h"

#include "gui/intake/drop_area_view.h"

#include <QAccessibleWidget>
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

  // The heading, the box's lines and the refusal are the name and the
  // description; listing them again would have them read twice.
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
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
};

QAccessibleInterface* dropAreaFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("quillmere::DropAreaView") && object != nullptr &&
      object->isWidgetType()) {
    return new DropAreaAccessible(static_cast<DropAreaView*>(object));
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
