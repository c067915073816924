#pragma once

#include <QWidget>
#include <cstddef>
#include <cstdint>

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace quillmere {

class RectangleButton;
class ThinProgressBar;

/// How far a long run has come, and its Stop button: a line of text over a
/// thin bar, beside the button. The bar is a progress bar to accessibility,
/// named by the line of text.
class RunProgressView : public QWidget {
  Q_OBJECT

public:
  explicit RunProgressView(QWidget* parent = nullptr);

  /// A bar without end and "Looking through N files…", for a match.
  void showLooking(std::uint64_t entries);
  /// A bar filled to \p done of \p total and "Rating D of T…", for a rating run.
  void showRating(std::size_t done, std::size_t total);
  /// The same bar and "Undoing D of T…", for the undo of a rating run.
  void showUndoing(std::size_t done, std::size_t total);
  /// The Stop button turns inactive once it has asked; active again for the next run.
  void setStopping(bool stopping);

  [[nodiscard]] QString text() const;
  [[nodiscard]] QProgressBar* bar() const;
  [[nodiscard]] QAbstractButton* stopButton() const;

signals:
  void stopClicked();

protected:
  void changeEvent(QEvent* event) override;

private:
  void setText(const QString& text);
  void applyColours();

  QLabel* m_label;
  ThinProgressBar* m_bar;
  RectangleButton* m_stop;
};

/// \p count with a comma between groups of three digits, as the window writes
/// counts in its progress texts: "12,345".
[[nodiscard]] QString groupedCount(std::uint64_t count);

} // namespace quillmere
