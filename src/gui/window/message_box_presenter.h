#pragma once

#include "gui/window/dialog_presenter.h"

#include <QCoreApplication>

namespace quillmere {

/// The dialogs as window-modal QMessageBoxes. Messages are shown as plain text,
/// so file names in a summary are never read as markup.
class MessageBoxPresenter final : public DialogPresenter {
  Q_DECLARE_TR_FUNCTIONS(MessageBoxPresenter)

public:
  [[nodiscard]] bool confirmApply(QWidget* parent, const QString& title,
                                  const QString& message) override;
  void showResult(QWidget* parent, const QString& title, const QString& message) override;
};

} // namespace quillmere
