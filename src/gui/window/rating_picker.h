#pragma once

#include "core/sidecar/rating_range.h"

#include <QAbstractButton>
#include <QWidget>
#include <array>

namespace quillmere {

class StarIcon;

/// One star of the rating picker: a borderless button whose face is its star
/// icon, checked while it is the chosen rating. Only the checked star takes
/// the keyboard focus, so the picker is one stop in the tab order.
class StarButton final : public QAbstractButton {
  Q_OBJECT

public:
  StarButton(int stars, StarIcon* icon, QWidget* parent);

  [[nodiscard]] int stars() const { return m_stars; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The owner checks the star it chose; a click only asks.
  void nextCheckState() override {}

private:
  int m_stars;
};

/// The "Rating" heading and five star buttons; star n is filled while the
/// shown rating is at least n. A radio group for the keyboard: Left and Down
/// choose one star less, Right and Up one more, Home and End 1 and 5, the
/// digits 1 to 5 that many. Keeps no rating of its own beyond what it shows.
class RatingPicker : public QWidget {
  Q_OBJECT

public:
  explicit RatingPicker(QWidget* parent = nullptr);

  void setRating(qint64 rating);
  [[nodiscard]] qint64 rating() const { return m_rating; }
  /// The rating a key asks for from the shown one; 0 for keys the picker
  /// does not take.
  [[nodiscard]] qint64 ratingForKey(int key) const;
  [[nodiscard]] StarButton* starButton(int stars) const;

signals:
  /// Star button n (1 to 5) was clicked or chosen by key.
  void ratingChosen(qint64 stars);

private:
  friend class StarButton;
  void choose(qint64 stars);

  qint64 m_rating = 0;
  std::array<StarIcon*, kHighestRating> m_stars{};
  std::array<StarButton*, kHighestRating> m_buttons{};
};

/// The accessible name of star button n: "1 star", "2 stars" and so on.
[[nodiscard]] QString starButtonName(qint64 stars);

} // namespace quillmere
