#pragma once

#include <QAbstractButton>

namespace quillmere {

/// A yes-or-no choice: a small square, outlined in the hairline colour while
/// off and filled in the primary colour with a tick while on, then its text in
/// detailFont. Checkable; Space toggles it, Tab reaches it, and assistive
/// technology reads it as a check box with its text as its name.
class ChoiceBox : public QAbstractButton {
  Q_OBJECT

public:
  explicit ChoiceBox(const QString& text, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmere
