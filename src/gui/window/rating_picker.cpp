/*
 * Builds a row of a heading and star buttons that behaves as one radio group, and turns clicks and
 * keys into requests. Both end in choose(), which emits ratingChosen and changes nothing on
 * screen; the stars move only when setRating() is called, so whoever handles the signal has to
 * call it back with the rating to show.
 */
#include "gui/window/rating_picker.h"

#include "gui/window/rating_accessibility.h"
#include "gui/views/heading_label.h"
#include "gui/views/star_icon.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <algorithm>

namespace quillmere {

namespace {

constexpr int kStarSize = 18;

} // namespace

QString starButtonName(qint64 stars) {
  return stars == 1 ? RatingPicker::tr("1 star") : RatingPicker::tr("%1 stars").arg(stars);
}

StarButton::StarButton(int stars, StarIcon* icon, QWidget* parent)
    : QAbstractButton(parent), m_stars(stars) {
  installRatingAccessibility();
  setFixedSize(kStarSize, kStarSize);
  setCheckable(true);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(starButtonName(stars));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The icon ignores the mouse so that clicks anywhere on the star reach the button.
  icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(icon);
}

// QAbstractButton leaves painting pure virtual, so an override must exist; the child icon draws
// the face.
void StarButton::paintEvent(QPaintEvent*) {}

// Any modifier but the keypad's leaves the key to the base class, so Ctrl+Right chooses nothing.
// At five stars, Right still yields 5 rather than 0: the key is consumed and ratingChosen is
// emitted again.
void StarButton::keyPressEvent(QKeyEvent* event) {
  auto* picker = qobject_cast<RatingPicker*>(parentWidget());
  const qint64 chosen = picker != nullptr && (event->modifiers() & ~Qt::KeypadModifier) == 0
                            ? picker->ratingForKey(event->key())
                            : 0;
  if (chosen == 0) {
    QAbstractButton::keyPressEvent(event);
    return;
  }
  event->accept();
  picker->choose(chosen);
}

RatingPicker::RatingPicker(QWidget* parent) : QWidget(parent) {
  installRatingAccessibility();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new HeadingLabel(tr("Rating"), false, this), 0, Qt::AlignVCenter);
  row->addSpacing(14);
  for (std::size_t index = 0; index < m_stars.size(); ++index) {
    const auto stars = static_cast<int>(index + 1);
    // The icon is parented here first, then the button's layout makes it the button's child.
    m_stars[index] = new StarIcon(false, kStarSize, this);
    m_buttons[index] = new StarButton(stars, m_stars[index], this);
    connect(m_buttons[index], &QAbstractButton::clicked, this, [this, stars] { choose(stars); });
    row->addWidget(m_buttons[index], 0, Qt::AlignVCenter);
  }
  setRating(1);
}

// A rating without a star of its own checks none and leaves no tab stop: 0 fills no star, 7 fills
// all five.
void RatingPicker::setRating(qint64 rating) {
  const bool hadFocus = isAncestorOf(QApplication::focusWidget());
  m_rating = rating;
  for (StarButton* button : m_buttons) {
    const bool checked = button->stars() == rating;
    m_stars[static_cast<std::size_t>(button->stars() - 1)]->setFilled(rating >= button->stars());
    button->setFocusPolicy(checked ? Qt::TabFocus : Qt::NoFocus);
    if (button->isChecked() == checked) {
      continue;
    }
    button->setChecked(checked);
    QAccessible::State changed;
    // This state names the flags that changed, not their new values, so it is true for the star
    // being unchecked too. Going from 2 to 4 sends events for stars 2 and 4 alone.
    changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
  }
  // The focus stays on the picker by moving to the newly chosen star.
  if (StarButton* chosen = starButton(static_cast<int>(rating)); hadFocus && chosen != nullptr) {
    chosen->setFocus(Qt::OtherFocusReason);
  }
}

qint64 RatingPicker::ratingForKey(int key) const {
  // Clamping first makes steps start from a real rating: from 7, Left gives 4.
  const qint64 shown = std::clamp<qint64>(m_rating, kLowestRating, kHighestRating);
  switch (key) {
  case Qt::Key_Left:
  case Qt::Key_Down:
    return std::max<qint64>(kLowestRating, shown - 1);
  case Qt::Key_Right:
  case Qt::Key_Up:
    return std::min<qint64>(kHighestRating, shown + 1);
  case Qt::Key_Home:
    return 1;
  case Qt::Key_End:
    return kHighestRating;
  default:
    break;
  }
  if (key >= Qt::Key_1 && key <= Qt::Key_5) {
    // Qt's digit keys are consecutive, so Key_4 gives 4.
    return key - Qt::Key_0;
  }
  return 0;
}

StarButton* RatingPicker::starButton(int stars) const {
  if (stars < 1 || stars > static_cast<int>(m_buttons.size())) {
    return nullptr;
  }
  return m_buttons[static_cast<std::size_t>(stars - 1)];
}

void RatingPicker::choose(qint64 stars) { emit ratingChosen(stars); }

} // namespace quillmere
