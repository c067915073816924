#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace quillmere {

/// One line of text shortened in the middle when it is too wide, optionally
/// with digits of equal width, dimmed when muted. Takes whatever width its
/// parent gives.
class ElidedLine : public QWidget {
  Q_OBJECT

public:
  ElidedLine(QString text, QFont font, bool muted, QWidget* parent = nullptr);

  void setText(QString text);
  void setTabularDigits(bool tabular);
  [[nodiscard]] QString text() const { return m_text; }
  /// The text as drawn at the current width, ellipsis included.
  [[nodiscard]] QString displayedText() const;
  [[nodiscard]] bool isMuted() const { return m_muted; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString m_text;
  QFont m_font;
  bool m_muted;
  bool m_tabularDigits = false;
};

} // namespace quillmere
