#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

namespace quillmere {

/// A small section label: upper case, headingFont, tracking 1.6, at least 20
/// pixels high, at the leading edge; dimmed when muted.
class HeadingLabel : public QWidget {
  Q_OBJECT

public:
  explicit HeadingLabel(QString text, bool muted = false, QWidget* parent = nullptr);

  void setText(QString text);
  void setMuted(bool muted);
  /// The text as given, in its own case: what a screen reader speaks.
  [[nodiscard]] QString text() const { return m_text; }
  /// The text as a person reads it: in upper case.
  [[nodiscard]] QString displayedText() const;
  [[nodiscard]] bool isMuted() const { return m_muted; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString m_text;
  bool m_muted;
  QFont m_font;
};

} // namespace quillmere
