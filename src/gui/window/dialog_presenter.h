#pragma once

#include <QString>

class QWidget;

namespace quillmere {

/// Shows the two modal dialogs of the apply flow. Injected into ContentView so
/// that tests can answer the dialogs without running a modal event loop.
class DialogPresenter {
public:
  virtual ~DialogPresenter() = default;

  /// Asks before the rating run; true when the user chose "Apply", false for
  /// "Cancel" or any other way of closing the dialog.
  [[nodiscard]] virtual bool confirmApply(QWidget* parent, const QString& title,
                                          const QString& message) = 0;

  /// Reports the outcome of a rating run and returns once the user closed it.
  virtual void showResult(QWidget* parent, const QString& title, const QString& message) = 0;
};

} // namespace quillmere
