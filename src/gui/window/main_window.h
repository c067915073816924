#pragma once

#include "gui/window/dialog_presenter.h"

#include <QMainWindow>
#include <memory>

class QAction;

namespace quillmere {

class ContentView;

/// One window of the application: a fresh ContentView and the usual window
/// commands. Deletes itself, and with it its workspace, when closed; closed
/// during a run, it stops the run and closes once the batch in flight is done.
/// Exactly 560 wide; its height follows the content's minimum and may grow freely.
class MainWindow : public QMainWindow {
  Q_OBJECT

public:
  /// A null \p presenter shows the dialogs as message boxes.
  explicit MainWindow(std::unique_ptr<DialogPresenter> presenter = nullptr);

  [[nodiscard]] ContentView* contentView() const { return m_contentView; }

protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void addWindowCommands();
  void showUndoState();
  void paintMenuBarWithContentBackground();

  ContentView* m_contentView = nullptr;
  QAction* m_undoRating = nullptr;
};

} // namespace quillmere
