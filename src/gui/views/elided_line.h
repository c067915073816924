#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace quillmere {

/// One line of text shortened in the middle when it is too wide, optionally
/// with digits of equal width. Takes whatever width its parent gives.
class ElidedLine : public QWidget {
  Q_OBJECT

public:
  enum class Tone { Primary, Secondary };

  ElidedLine(QString text, QFont font, Tone tone, QWidget* parent = nullptr);

  void setText(QString text);
  void setTabularDigits(bool tabular);
  [[nodiscard]] QString text() const { return m_text; }
  /// The text as drawn at the current width, ellipsis included.
  [[nodiscard]] QString displayedText() const;
  [[nodiscard]] Tone tone() const { return m_tone; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString m_text;
  QFont m_font;
  Tone m_tone;
  bool m_tabularDigits = false;
};

} // namespace quillmere
