#pragma once

#include "core/sidecar/rating_range.h"

#include <QWidget>
#include <array>

namespace quillmere {

class StarIcon;

/// The "Rating" heading and five star buttons; star n is filled while the
/// shown rating is at least n. Keeps no rating of its own beyond what it shows.
class RatingPicker : public QWidget {
  Q_OBJECT

public:
  explicit RatingPicker(QWidget* parent = nullptr);

  void setRating(qint64 rating);

signals:
  /// Star button n (1 to 5) was clicked.
  void ratingChosen(qint64 stars);

private:
  std::array<StarIcon*, kHighestRating> m_stars{};
};

} // namespace quillmere
