#include "gui/window/main_window.h"

#include "gui/window/content_view.h"
#include "gui/window/dialog_presenter.h"
#include "gui/window/quillmere_app.h"
#include "gui/window/run_controller.h"
#include "gui/views/visual_vocabulary.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLayout>
#include <QMenuBar>

namespace quillmere {

MainWindow::MainWindow(std::unique_ptr<DialogPresenter> presenter) {
  setAttribute(Qt::WA_DeleteOnClose);
  // An empty title: the desktop keeps its frame and controls, with no text.
  setWindowTitle(QString());
  // Assistive technology still names the window.
  setAccessibleName(tr("Quillmere"));
  m_contentView = new ContentView(std::move(presenter), this);
  setCentralWidget(m_contentView);
  addWindowCommands();

  // The window's limits are the content's at all times: its fixed width, and a
  // minimum height that grows (and pushes the window taller) as results appear.
  layout()->setSizeConstraint(QLayout::SetMinimumSize);
  setMaximumSize(ContentView::kWidth, QWIDGETSIZE_MAX);
  paintMenuBarWithContentBackground();
  resize(sizeHint());
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (!m_contentView->runs().closeWhenIdle()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::PaletteChange)
    paintMenuBarWithContentBackground();
}

// The menu bar draws with the window colour; giving it the content's
// background keeps one surface from the top edge down, in light and dark.
void MainWindow::paintMenuBarWithContentBackground() {
  useWindowBackground(*this);
}

void MainWindow::addWindowCommands() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  QAction* newWindow = file->addAction(tr("New Window"));
  newWindow->setShortcut(QKeySequence::New);
  connect(newWindow, &QAction::triggered, this, [] { QuillmereApp::openWindow(); });
  QAction* closeWindow = file->addAction(tr("Close Window"));
  closeWindow->setShortcut(QKeySequence::Close);
  connect(closeWindow, &QAction::triggered, this, &QWidget::close);
  file->addSeparator();
  QAction* quit = file->addAction(tr("Quit"));
  quit->setShortcut(QKeySequence::Quit);
  // closeAllWindows would give up at the first window that waits for its run's
  // batch in flight; each window is asked on its own, and one that waits
  // closes itself afterwards.
  connect(quit, &QAction::triggered, qApp, [] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<MainWindow*>(widget) != nullptr && widget->isVisible())
        widget->close();
  });

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  m_undoRating = edit->addAction(tr("Undo Rating"));
  m_undoRating->setShortcut(QKeySequence::Undo);
  RunController& runs = m_contentView->runs();
  connect(m_undoRating, &QAction::triggered, &runs, &RunController::startUndo);
  connect(&runs, &RunController::undoStateChanged, this, &MainWindow::showUndoState);
  connect(&runs, &RunController::phaseChanged, this, &MainWindow::showUndoState);
  showUndoState();
}

// Past the bound the old bytes were not kept; the menu says so instead of
// offering an undo that could not give everything back.
void MainWindow::showUndoState() {
  const RunController& runs = m_contentView->runs();
  const RunController::UndoState state = runs.undoState();
  m_undoRating->setText(state == RunController::UndoState::tooLarge
                            ? tr("Undo Rating (the run changed too much to keep)")
                            : tr("Undo Rating"));
  m_undoRating->setEnabled(state == RunController::UndoState::available && !runs.isRunning());
}

} // namespace quillmere
