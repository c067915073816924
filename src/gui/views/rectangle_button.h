#pragma once

#include <QAbstractButton>
#include <QString>

namespace quillmere {

/// The window's main-action button: a full-width, at least 44 pixels high
/// rectangle with radius-2 corners, filled when prominent and outlined
/// otherwise, its label in upper case buttonFont with the given tracking.
/// Opacity 0.25 while disabled, 0.7 while pressed, 1 otherwise; the whole
/// rectangle takes clicks.
class RectangleButton : public QAbstractButton {
  Q_OBJECT

public:
  explicit RectangleButton(QWidget* parent = nullptr);

  void setProminent(bool prominent);
  [[nodiscard]] bool isProminent() const { return m_prominent; }
  /// Extra space after each character of the label, also its leading inset.
  void setLetterSpacing(qreal letterSpacing);
  [[nodiscard]] qreal letterSpacing() const { return m_letterSpacing; }
  /// A label of \p leading text, \p stars small filled stars, then \p trailing
  /// text; replaces the plain text label.
  void setTrailingStarsLabel(QString leading, int stars, QString trailing);
  /// The opacity the button is drawn with in its current state.
  [[nodiscard]] qreal currentOpacity() const;
  /// The label texts as a person reads them (upper case), joined by a space
  /// around the stars.
  [[nodiscard]] QString displayedText() const;
  [[nodiscard]] int starCount() const { return m_stars; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  [[nodiscard]] qreal labelWidth() const;

  QFont m_font;
  bool m_prominent = false;
  qreal m_letterSpacing = 0;
  bool m_hasStarsLabel = false;
  QString m_leading;
  int m_stars = 0;
  QString m_trailing;
};

} // namespace quillmere
