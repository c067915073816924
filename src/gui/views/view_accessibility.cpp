/*
 * Supplies the interfaces through which assistive technology reads these widgets. Once installed,
 * viewFactory is called by Qt with a class name and an object, and picks either a childless static
 * text or a container that lists its shown children. Neither kind keeps a copy of what it reports:
 * names and child lists are worked out from the live widget at each query.
 */
#include "gui/views/view_accessibility.h"

#include "gui/views/elided_line.h"
#include "gui/views/heading_label.h"
#include "gui/views/stat.h"

#include <QFocusFrame>
#include <QMenu>
#include <functional>

namespace quillmere {
namespace {

// Text shown on its own: a heading, a stat, one line of a list or a box.
class StaticTextAccessible final : public QAccessibleWidget {
public:
  using Text = std::function<QString()>;

  StaticTextAccessible(QWidget* widget, Text name)
      : QAccessibleWidget(widget, QAccessible::StaticText), m_name(std::move(name)) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      // Asked anew each time, so a Stat's name follows setValue(); an accessible name set on the
      // widget itself is not used here.
      return m_name();
    }
    return QAccessibleWidget::text(kind);
  }
  // What a stat or a heading draws inside is part of its text.
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
  Text m_name;
};

// Tests isHidden() rather than isVisible(), so children of a window not yet shown still count.
// Windows, focus frames and menus are left out even though they may be children in the object
// tree.
bool isListed(const QWidget* widget) {
  return !widget->isWindow() && !widget->isHidden() && qobject_cast<const QFocusFrame*>(widget) == nullptr &&
         qobject_cast<const QMenu*>(widget) == nullptr;
}

// Qt tries an object's own class name first, then those of its base classes, so a null result
// passes the search on. The names must match the meta-object's exactly, namespace included, and
// the casts below rely on that match.
QAccessibleInterface* viewFactory(const QString& className, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) {
    return nullptr;
  }
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String("quillmere::HeadingLabel")) {
    auto* heading = static_cast<HeadingLabel*>(widget);
    return new StaticTextAccessible(widget, [heading] { return heading->text(); });
  }
  if (className == QLatin1String("quillmere::Stat")) {
    auto* stat = static_cast<Stat*>(widget);
    return new StaticTextAccessible(widget, [stat] { return stat->spokenText(); });
  }
  if (className == QLatin1String("quillmere::ElidedLine")) {
    auto* line = static_cast<ElidedLine*>(widget);
    return new StaticTextAccessible(widget, [line] { return line->text(); });
  }
  // Reached only for widgets no more specific interface claimed: containers
  // and drawn parts.
  if (className == QLatin1String("QWidget")) {
    return new ShownChildrenAccessible(widget);
  }
  return nullptr;
}

} // namespace

void installViewAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(viewFactory);
    return true;
  }();
  (void)installed;
}

ShownChildrenAccessible::ShownChildrenAccessible(QWidget* widget, QAccessible::Role role,
                                                 const QString& name)
    : QAccessibleWidget(widget, role, name) {}

QList<QWidget*> ShownChildrenAccessible::shownChildren() const {
  QList<QWidget*> shown;
  for (QObject* object : widget()->children()) {
    // A widget's children also include its layout and other plain objects, which the cast filters
    // out.
    if (auto* child = qobject_cast<QWidget*>(object); child != nullptr && isListed(child)) {
      shown.append(child);
    }
  }
  return shown;
}

int ShownChildrenAccessible::childCount() const {
  return static_cast<int>(shownChildren().size());
}

QAccessibleInterface* ShownChildrenAccessible::child(int index) const {
  // Indexes count shown children only: with A, a hidden B and C, index 1 is C. They shift whenever
  // a child is shown or hidden.
  const QList<QWidget*> shown = shownChildren();
  if (index < 0 || index >= shown.size()) {
    return nullptr;
  }
  return QAccessible::queryAccessibleInterface(shown.at(index));
}

int ShownChildrenAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr || !child->object() || !child->object()->isWidgetType()) {
    return -1;
  }
  // Searches the same list as child(), so the two agree; a hidden child or a deeper descendant
  // gives -1.
  return static_cast<int>(shownChildren().indexOf(static_cast<QWidget*>(child->object())));
}

} // namespace quillmere
