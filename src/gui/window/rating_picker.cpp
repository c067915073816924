#include "gui/window/rating_picker.h"

#include "gui/views/heading_label.h"
#include "gui/views/star_icon.h"

#include <QAbstractButton>
#include <QHBoxLayout>

namespace quillmere {

namespace {

constexpr int kStarSize = 18;

// A borderless button whose whole face is its star icon; the icon ignores the
// mouse so that clicks anywhere on the star reach the button.
class StarButton final : public QAbstractButton {
public:
  StarButton(StarIcon* icon, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(kStarSize, kStarSize);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
  }

protected:
  void paintEvent(QPaintEvent*) override {}
};

} // namespace

RatingPicker::RatingPicker(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(new HeadingLabel(tr("Rating"), false, this), 0, Qt::AlignVCenter);
  row->addSpacing(14);
  for (std::size_t index = 0; index < m_stars.size(); ++index) {
    const auto stars = static_cast<qint64>(index + 1);
    m_stars[index] = new StarIcon(stars == 1, kStarSize, this);
    auto* button = new StarButton(m_stars[index], this);
    button->setAccessibleName(tr("%1 stars").arg(stars));
    connect(button, &QAbstractButton::clicked, this, [this, stars] { emit ratingChosen(stars); });
    row->addWidget(button, 0, Qt::AlignVCenter);
  }
}

void RatingPicker::setRating(qint64 rating) {
  for (std::size_t index = 0; index < m_stars.size(); ++index)
    m_stars[index]->setFilled(rating >= static_cast<qint64>(index + 1));
}

} // namespace quillmere
