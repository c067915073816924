#pragma once

#include <QWidget>

namespace quillmere {

/// A hairline across the column, one point high, in the hairline colour; on
/// whole device pixels at every scale factor.
// No meta-object of its own: to accessibility it stays a plain widget, which
// lists nothing.
class Divider final : public QWidget {
public:
  explicit Divider(QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;
};

} // namespace quillmere
