#pragma once

#include "core/sidecar/rating_range.h"

#include <QWidget>
#include <array>
#include <functional>

namespace quillmere {

class StarIcon;

/// The "Rating" heading and five star buttons; star n is filled while the
/// shown rating is at least n. Keeps no rating of its own beyond what it shows.
class RatingPicker : public QWidget {
  Q_OBJECT

public:
  explicit RatingPicker(QWidget* parent = nullptr);

  void setRating(qint64 rating);
  /// Called with n (1 to 5) when star button n is clicked.
  void setOnRatingChosen(std::function<void(qint64)> onRatingChosen);

private:
  std::array<StarIcon*, kHighestRating> m_stars{};
  std::function<void(qint64)> m_onRatingChosen;
};

} // namespace quillmere
