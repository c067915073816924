#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace quillmere {

class HeadingLabel;
class StatValue;

/// A count in large thin digits of equal width, with a heading-style label
/// under it; both dimmed when muted.
class Stat : public QWidget {
  Q_OBJECT

public:
  Stat(qint64 value, QString label, bool muted, QWidget* parent = nullptr);

  void setValue(qint64 value);
  [[nodiscard]] qint64 value() const;
  /// The count as written: decimal, minus sign when negative, no grouping.
  [[nodiscard]] QString valueText() const;
  [[nodiscard]] QString labelText() const;
  /// The count and the label as one phrase: "5 matched".
  [[nodiscard]] QString spokenText() const;
  [[nodiscard]] bool isMuted() const;
  /// The widget drawing the count, for layout and tests.
  [[nodiscard]] const StatValue* valueView() const { return m_value; }

private:
  StatValue* m_value;
  HeadingLabel* m_label;
};

/// The count line of a Stat: statValueFont, tracking -0.5, tabular digits.
class StatValue : public QWidget {
  Q_OBJECT

public:
  StatValue(qint64 value, bool muted, QWidget* parent = nullptr);

  void setValue(qint64 value);
  [[nodiscard]] qint64 value() const { return m_value; }
  [[nodiscard]] bool isMuted() const { return m_muted; }
  [[nodiscard]] QString text() const;
  /// The font the count is drawn in, tracking included.
  [[nodiscard]] QFont valueFont() const { return m_font; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qint64 m_value;
  bool m_muted;
  QFont m_font;
};

} // namespace quillmere
