#include "gui/window/run_controller.h"

#include "core/workspace/workspace.h"
#include "gui/window/background_run.h"
#include "gui/window/run_progress_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QWindow>
#include <atomic>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace quillmere {

// What a run's thread tells the window, read by the window's progress timer.
struct LiveProgress {
  std::atomic<std::uint64_t> entries{0};
  std::atomic<std::size_t> done{0};
  std::size_t total = 0;
};

// What the last rating run changed, filled on its thread and read on the
// window's once it is over. Past the bound nothing is kept: undo then could
// not give everything back.
struct UndoMemory {
  std::vector<SidecarChange> changes;
  std::size_t bytes = 0;
  bool tooLarge = false;

  std::expected<void, Error> record(std::span<const SidecarChange> batch) {
    for (const SidecarChange& change : batch) {
      bytes += change.newBytes.size() + (change.oldBytes ? change.oldBytes->size() : 0);
      if (bytes > RunController::kMostUndoBytes) {
        tooLarge = true;
        changes = {};
      }
      if (!tooLarge)
        changes.push_back(change);
    }
    return {};
  }
};

namespace {

// How often a progress display shows the run's latest figures.
constexpr int kProgressRefreshMs = 100;

// What a person does to a window, as opposed to what the window does itself
// (painting, layout, focus, timers).
bool isInput(QEvent::Type type) {
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ContextMenu:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::TabletPress:
  case QEvent::TabletRelease:
    return true;
  default:
    return false;
  }
}

} // namespace

RunController::RunController(Workspace& workspace, QWidget& view, RunProgressView& matchProgress,
                             RunProgressView& ratingProgress)
    : m_workspace(workspace), m_view(view), m_matchProgress(matchProgress),
      m_ratingProgress(ratingProgress), m_run(std::make_unique<BackgroundRun>()),
      m_stopShortcut(new QShortcut(QKeySequence(Qt::Key_Escape), &view)) {
  m_revealTimer.setSingleShot(true);
  m_revealTimer.setInterval(kProgressDelayMs);
  connect(&m_revealTimer, &QTimer::timeout, this, &RunController::revealProgress);
  m_progressTimer.setInterval(kProgressRefreshMs);
  connect(&m_progressTimer, &QTimer::timeout, this, &RunController::showProgress);
  m_stopShortcut->setContext(Qt::WindowShortcut);
  m_stopShortcut->setEnabled(false);
  connect(m_stopShortcut, &QShortcut::activated, this, &RunController::stop);
  connect(&m_matchProgress, &RunProgressView::stopClicked, this, &RunController::stop);
  connect(&m_ratingProgress, &RunProgressView::stopClicked, this, &RunController::stop);
}

// The run reads the workspace in place: it is stopped and waited for before
// the workspace goes.
RunController::~RunController() {
  m_run.reset();
  delete m_stopShortcut;
}

bool RunController::isRunning() const {
  return m_run->isRunning();
}

void RunController::startMatch() {
  if (isRunning())
    return;
  std::optional<MatchRun> match = m_workspace.beginMatch();
  if (!match)
    return;
  auto live = std::make_shared<LiveProgress>();
  // The selects' own ratings are read in the same run, so that the choice to
  // use them can be offered as soon as the match shows.
  auto result = std::make_shared<std::optional<RatedMatch>>();
  m_live = live;
  ConfinementRules confinement{
      .selectsFolder = match->selectsFolder, .rawFolder = match->rawFolder, .journalFile = {}};
  m_run->start(
      [match = std::move(*match), live, result](std::stop_token stop) {
        const WalkControl control{std::move(stop), [live](const WalkProgress& walked) {
                                    live->entries.store(walked.entries, std::memory_order_relaxed);
                                  }};
        *result = match.runReadingSelectRatings(control);
      },
      [this, result] {
        // A match stopped late may have come to its end; it is dropped all the
        // same, so that Stop always leaves the window as it was.
        const bool stopped = m_run->isStopRequested();
        end();
        if (*result && !stopped) {
          m_workspace.storeMatchResult(std::move(**result));
          emit matchStored();
        }
        finish();
      },
      std::move(confinement));
  begin(Kind::match);
}

void RunController::startRating() {
  if (isRunning())
    return;
  RatingRun rating = m_workspace.beginRating();
  auto memory = std::make_shared<UndoMemory>();
  rating.recordChanges = [memory](std::span<const SidecarChange> batch) {
    return memory->record(batch);
  };
  auto live = std::make_shared<LiveProgress>();
  live->total = rating.rawFiles.size();
  auto result = std::make_shared<RatingRunResult>();
  m_live = live;
  std::optional<ConfinementRules> confinement;
  if (rating.rawFolder)
    confinement = ConfinementRules{
        .selectsFolder = m_workspace.selectsFolder().value_or(*rating.rawFolder),
        .rawFolder = *rating.rawFolder,
        .journalFile = {}};
  // The run reads the workspace's list in place: the workspace takes no input
  // until the run is over, and the controller waits for the run before it goes.
  m_run->start(
      [rating, live, result](std::stop_token stop) {
        *result =
            rating.run([live](std::size_t done,
                              std::size_t) { live->done.store(done, std::memory_order_relaxed); },
                       std::move(stop));
      },
      [this, result, memory] {
        end();
        // A run that changed nothing leaves the last one to undo.
        if (memory->tooLarge || !memory->changes.empty()) {
          m_undo = memory;
          emit undoStateChanged();
        }
        if (!m_closeWhenDone) {
          m_workspace.reportRatingRun(*result);
          emit ratingReported();
        }
        finish();
      },
      std::move(confinement));
  begin(Kind::rating);
}

RunController::UndoState RunController::undoState() const {
  if (!m_undo)
    return UndoState::none;
  return m_undo->tooLarge ? UndoState::tooLarge : UndoState::available;
}

void RunController::startUndo() {
  if (isRunning() || undoState() != UndoState::available)
    return;
  auto memory = std::move(m_undo);
  m_undo.reset();
  emit undoStateChanged();
  auto live = std::make_shared<LiveProgress>();
  live->total = memory->changes.size();
  auto result = std::make_shared<RatingUndoResult>();
  m_live = live;
  m_run->start(
      [memory, live, result](std::stop_token stop) {
        const RatingUndoControl control{
            .stop = std::move(stop), .onProgress = [live](std::size_t done, std::size_t) {
              live->done.store(done, std::memory_order_relaxed);
            }};
        *result = undoRatingChanges(memory->changes, control);
      },
      [this, result] {
        end();
        if (!m_closeWhenDone) {
          m_workspace.reportRatingUndo(*result);
          emit ratingReported();
        }
        finish();
      });
  begin(Kind::undo);
}

// Nothing on screen changes yet: the window only stops taking input, so that
// a run over before its progress is due does not flash the controls.
void RunController::begin(Kind kind) {
  m_kind = kind;
  m_focusBeforeRun = nullptr;
  m_stopShortcut->setEnabled(true);
  m_matchProgress.setStopping(false);
  m_ratingProgress.setStopping(false);
  qApp->installEventFilter(this);
  m_revealTimer.start();
  setPhase(Phase::quiet);
}

bool RunController::eventFilter(QObject* watched, QEvent* event) {
  if (m_phase != Phase::quiet || !isInput(event->type()))
    return false;
  const QWidget* window = m_view.window();
  // The platform's input stops at the window, before Qt hands a click's focus
  // to the control under it; input sent to a control directly stops there.
  if (watched == window->windowHandle())
    return true;
  const auto* widget = qobject_cast<const QWidget*>(watched);
  return widget != nullptr && widget->window() == window;
}

// Runs that end within the delay never show a progress display.
void RunController::revealProgress() {
  if (!isRunning())
    return;
  qApp->removeEventFilter(this);
  // The focused control turns inactive now; left to Qt, the focus would wander
  // down the column or vanish. The view holds it (no ring, no key taken)
  // until the Stop button shows.
  QWidget* focused = QApplication::focusWidget();
  m_focusBeforeRun = focused != nullptr && m_view.isAncestorOf(focused) ? focused : nullptr;
  if (m_focusBeforeRun)
    m_view.setFocus(Qt::OtherFocusReason);
  m_view.window()->setCursor(Qt::BusyCursor);
  showProgress();
  setPhase(Phase::shown);
  // A run begun from the keyboard hands the focus to what can be done now.
  if (QApplication::focusWidget() == &m_view)
    shownProgress().stopButton()->setFocus(Qt::OtherFocusReason);
  m_progressTimer.start();
}

void RunController::showProgress() {
  if (!m_live)
    return;
  if (m_kind == Kind::rating)
    m_ratingProgress.showRating(m_live->done.load(std::memory_order_relaxed), m_live->total);
  else if (m_kind == Kind::undo)
    m_ratingProgress.showUndoing(m_live->done.load(std::memory_order_relaxed), m_live->total);
  else
    m_matchProgress.showLooking(m_live->entries.load(std::memory_order_relaxed));
}

void RunController::stop() {
  if (!isRunning())
    return;
  m_run->requestStop();
  // A Stop button pressed from the keyboard turns inactive; the view keeps the
  // focus so that it can go back where the run began.
  if (isStopButton(QApplication::focusWidget()))
    m_view.setFocus(Qt::OtherFocusReason);
  m_matchProgress.setStopping(true);
  m_ratingProgress.setStopping(true);
}

bool RunController::closeWhenIdle() {
  if (!isRunning())
    return true;
  m_closeWhenDone = true;
  stop();
  return false;
}

void RunController::end() {
  // Focus still on the view or on a Stop button means the person left it there.
  QWidget* focused = QApplication::focusWidget();
  if (focused != &m_view && !isStopButton(focused))
    m_focusBeforeRun = nullptr;
  if (m_focusBeforeRun)
    m_view.setFocus(Qt::OtherFocusReason);
  qApp->removeEventFilter(this);
  m_revealTimer.stop();
  m_progressTimer.stop();
  m_stopShortcut->setEnabled(false);
  if (m_phase == Phase::shown)
    m_view.window()->unsetCursor();
  m_live.reset();
  setPhase(Phase::idle);
}

void RunController::finish() {
  if (m_focusBeforeRun && m_focusBeforeRun->isEnabled() && m_focusBeforeRun->isVisibleTo(&m_view) &&
      QApplication::focusWidget() == &m_view)
    m_focusBeforeRun->setFocus(Qt::OtherFocusReason);
  m_focusBeforeRun = nullptr;
  if (!m_closeWhenDone)
    return;
  m_closeWhenDone = false;
  m_view.window()->close();
}

void RunController::setPhase(Phase phase) {
  m_phase = phase;
  emit phaseChanged();
}

RunProgressView& RunController::shownProgress() const {
  return m_kind == Kind::match ? m_matchProgress : m_ratingProgress;
}

bool RunController::isStopButton(const QWidget* widget) const {
  return widget != nullptr &&
         (widget == m_matchProgress.stopButton() || widget == m_ratingProgress.stopButton());
}

} // namespace quillmere
