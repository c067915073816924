#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstddef>
#include <memory>

class QShortcut;
class QWidget;

namespace quillmere {

class BackgroundRun;
class RunProgressView;
class Workspace;
struct LiveProgress;
struct UndoMemory;

/// The one place a window's match or rating run starts. It takes the run from
/// the workspace, does it on a thread of its own (BackgroundRun) and stores or
/// reports the result back into the workspace on the window's thread.
///
/// Until the progress display is due, the run only holds back input to the
/// window, so a quick run leaves nothing on screen that it did not change.
/// From then on the view shows the controls inactive and the progress with
/// its Stop button (phase()); the keyboard focus moves to Stop and goes back
/// where it was when the run ends. Escape stops a run, and a window closed
/// during one closes once the batch in flight is done.
class RunController final : public QObject {
  Q_OBJECT

public:
  enum class Phase {
    /// No run is going.
    idle,
    /// A run has begun: input to the window is held back, nothing else shows it.
    quiet,
    /// The run's progress shows and the controls are inactive.
    shown,
  };
  enum class Kind { match, rating, undo };
  /// Whether the last rating run can be undone.
  enum class UndoState {
    /// No rating run changed anything since the window opened or the last undo.
    none,
    available,
    /// The old bytes would have taken more than kMostUndoBytes to keep.
    tooLarge,
  };

  /// The most bytes of old and new sidecars kept in memory to undo a run.
  static constexpr std::size_t kMostUndoBytes = std::size_t{256} << 20U;

  /// How long a run goes before its progress display shows.
  static constexpr int kProgressDelayMs = 400;

  /// \p view is the window's root view: a run holds back input to its window
  /// and keeps the focus on it while the focused control is inactive. The
  /// workspace, the view and both progress displays outlive the controller.
  RunController(Workspace& workspace, QWidget& view, RunProgressView& matchProgress,
                RunProgressView& ratingProgress);
  /// Asks a run in progress to stop and waits until it has returned; its
  /// result is dropped.
  ~RunController() override;

  /// Starts the workspace's match; nothing while a run goes or a folder is missing.
  void startMatch();
  /// Starts the workspace's rating run; nothing while a run goes. What it
  /// changes is kept in memory, up to kMostUndoBytes, for startUndo.
  void startRating();
  /// Undoes the last rating run (see undoRatingChanges) with progress and
  /// Stop like a run, and reports it as a run's result; nothing while a run
  /// goes or when undoState() is not available.
  void startUndo();
  [[nodiscard]] UndoState undoState() const;
  /// Asks the run to stop, as Stop does: a match leaves the workspace as it
  /// was, a rating run finishes the batch in flight.
  void stop();
  /// True when no run is going. Otherwise stops it and closes the window once
  /// the batch in flight is done, without a result alert, and answers false.
  [[nodiscard]] bool closeWhenIdle();

  [[nodiscard]] bool isRunning() const;
  [[nodiscard]] Phase phase() const { return m_phase; }
  /// The run going now, or the last one.
  [[nodiscard]] Kind kind() const { return m_kind; }

signals:
  /// phase() changed; the view shows its controls and progress accordingly.
  void phaseChanged();
  /// A match stored its result in the workspace.
  void matchStored();
  /// A rating run or its undo reported to the workspace: the result alert is due.
  void ratingReported();
  /// undoState() changed.
  void undoStateChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void begin(Kind kind);
  void end();
  void finish();
  void revealProgress();
  void showProgress();
  void setPhase(Phase phase);
  [[nodiscard]] RunProgressView& shownProgress() const;
  [[nodiscard]] bool isStopButton(const QWidget* widget) const;

  Workspace& m_workspace;
  QWidget& m_view;
  RunProgressView& m_matchProgress;
  RunProgressView& m_ratingProgress;
  std::unique_ptr<BackgroundRun> m_run;
  std::shared_ptr<LiveProgress> m_live;
  QTimer m_revealTimer;
  QTimer m_progressTimer;
  QShortcut* m_stopShortcut;
  std::shared_ptr<UndoMemory> m_undo;
  Phase m_phase = Phase::idle;
  Kind m_kind = Kind::match;
  bool m_closeWhenDone = false;
  // The control that had the keyboard focus when the controls went inactive,
  // given it back when the run ends unless the person has moved the focus meanwhile.
  QPointer<QWidget> m_focusBeforeRun;
};

} // namespace quillmere
