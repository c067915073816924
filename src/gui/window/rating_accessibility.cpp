/*
 * Presents the rating picker to assistive technology as a named group of radio buttons. Qt hands
 * the factory a class name and an object; it answers with an interface for the picker or a star,
 * and with null for anything else, which leaves that widget to other factories. The interfaces
 * keep no copy of the rating: each query reads the star button as it is then.
 */
#include "gui/window/rating_accessibility.h"

#include "gui/window/rating_picker.h"
#include "gui/views/view_accessibility.h"

#include <QAccessibleWidget>

namespace quillmere {
namespace {

// The group's name is its heading, so the heading is not listed again.
class RatingGroupAccessible final : public ShownChildrenAccessible {
public:
  explicit RatingGroupAccessible(RatingPicker* picker)
      : ShownChildrenAccessible(picker, QAccessible::Grouping) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      return RatingPicker::tr("Rating");
    }
    return ShownChildrenAccessible::text(kind);
  }

protected:
  [[nodiscard]] QList<QWidget*> shownChildren() const override {
    QList<QWidget*> stars;
    // Narrows the base's list instead of building a new one, so children the base leaves out stay
    // out and the order is kept.
    for (QWidget* child : ShownChildrenAccessible::shownChildren()) {
      if (qobject_cast<StarButton*>(child) != nullptr) {
        stars.append(child);
      }
    }
    return stars;
  }
};

class StarRadioAccessible final : public QAccessibleWidget {
public:
  explicit StarRadioAccessible(StarButton* star) : QAccessibleWidget(star, QAccessible::RadioButton) {}

  [[nodiscard]] QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      return starButtonName(star()->stars());
    }
    return QAccessibleWidget::text(kind);
  }

  // The base state covers general widget matters such as focus and being enabled; whether the star
  // is checked has to be added here.
  [[nodiscard]] QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = star()->isChecked();
    return state;
  }

  // These four overrides agree that a star is a leaf, so a screen reader finds nothing to enter
  // below it.
  [[nodiscard]] int childCount() const override { return 0; }
  [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
  [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  [[nodiscard]] QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }

  void doAction(const QString& name) override {
    if (name == pressAction()) {
      // Goes through the button's own click instead of setting a state here, so the button decides
      // what a press does.
      star()->click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

private:
  [[nodiscard]] StarButton* star() const { return static_cast<StarButton*>(widget()); }
};

// The name match is what makes each static_cast valid. Names include the namespace, as the
// meta-object reports them; renaming a class without changing its string here would lose its
// interface without a compile error.
QAccessibleInterface* ratingFactory(const QString& className, QObject* object) {
  if (object == nullptr || !object->isWidgetType()) {
    return nullptr;
  }
  if (className == QLatin1String("quillmere::RatingPicker")) {
    return new RatingGroupAccessible(static_cast<RatingPicker*>(object));
  }
  if (className == QLatin1String("quillmere::StarButton")) {
    return new StarRadioAccessible(static_cast<StarButton*>(object));
  }
  return nullptr;
}

} // namespace

void installRatingAccessibility() {
  // The initialiser of a static local runs once, so repeated calls install nothing more. Qt asks
  // the newest factory first, which puts ratingFactory ahead of those installed earlier.
  static const bool installed = [] {
    installViewAccessibility();
    QAccessible::installFactory(ratingFactory);
    return true;
  }();
  (void)installed;
}

} // namespace quillmere
