#pragma once

#include "gui/window/dialog_presenter.h"
#include "core/intake/dropped_url.h"
#include "core/workspace/workspace.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QLabel;
class QShortcut;

namespace quillmere {

class BackgroundRun;
class DropAreaView;
class FileList;
class FocusRing;
class RatingPicker;
class RectangleButton;
class RunProgressView;
class Stat;
struct LiveProgress;

/// The root view of a window: owns its workspace and shows it. Every control
/// changes the workspace through one of its operations; afterwards every widget
/// is brought in line with the workspace again, so nothing shown outlives it.
/// The match and the rating run work on a thread of their own: meanwhile the
/// controls are inactive, and after a moment a progress display with Stop shows.
class ContentView : public QWidget {
  Q_OBJECT

public:
  static constexpr int kWidth = 560;
  static constexpr int kMinimumHeight = 560;

  /// A null \p presenter shows the dialogs as message boxes.
  explicit ContentView(std::unique_ptr<DialogPresenter> presenter = nullptr,
                       QWidget* parent = nullptr);
  ~ContentView() override;

  /// How long a run goes before its progress display shows.
  static constexpr int kProgressDelayMs = 400;

  [[nodiscard]] const Workspace& workspace() const { return m_workspace; }

  /// Drops the first location on the "Selects" area and the second, if any, on
  /// the "RAW library" area, one at a time (folders named on the command line).
  /// With more than two it takes none, and the "Selects" area says why.
  void receiveFolders(std::span<const DroppedURL> folders);

  /// A match or a rating run is going.
  [[nodiscard]] bool isRunning() const;
  /// Asks the run to stop, as the Stop button does: a match leaves the
  /// workspace as it was, a rating run finishes the batch in flight.
  void stopRun();
  /// True when no run is going. Otherwise stops it and closes the window once
  /// the batch in flight is done, without a result alert, and answers false.
  [[nodiscard]] bool closeWhenIdle();

  /// The progress displays of a match and of a rating run.
  [[nodiscard]] RunProgressView* matchProgress() const { return m_matchProgress; }
  [[nodiscard]] RunProgressView* ratingProgress() const { return m_ratingProgress; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

signals:
  /// A match or rating run has ended and the window shows its outcome.
  void runFinished();

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  QWidget* makeHeader();
  QWidget* makeResults();
  void perform(const std::function<void(Workspace&)>& operation);
  void startMatch();
  void startRating();
  void beginRun();
  void endRun();
  void finishRun();
  void revealProgress();
  void showProgress();
  void showWorkspace();
  void showRunState();
  void presentPendingDialogs();
  void growWindowToFit();
  void applyColours();
  void addApplyShortcut();

  Workspace m_workspace;
  std::unique_ptr<DialogPresenter> m_presenter;
  BackgroundRun* m_run = nullptr;
  std::shared_ptr<LiveProgress> m_live;
  QTimer m_revealTimer;
  QTimer m_progressTimer;
  QShortcut* m_stopShortcut = nullptr;
  bool m_closeWhenDone = false;
  // The control that had the keyboard focus when a run began, given it back
  // when the run ends unless the person has moved the focus meanwhile.
  QPointer<QWidget> m_focusBeforeRun;

  QLabel* m_title = nullptr;
  QLabel* m_version = nullptr;
  QLabel* m_tagline = nullptr;
  DropAreaView* m_selectsArea = nullptr;
  DropAreaView* m_rawArea = nullptr;
  RectangleButton* m_matchButton = nullptr;
  RunProgressView* m_matchProgress = nullptr;
  QWidget* m_matchProgressRow = nullptr;
  QWidget* m_results = nullptr;
  Stat* m_matchedStat = nullptr;
  Stat* m_notFoundStat = nullptr;
  QWidget* m_ratingSection = nullptr;
  RatingPicker* m_ratingPicker = nullptr;
  RectangleButton* m_applyButton = nullptr;
  RunProgressView* m_ratingProgress = nullptr;
  QWidget* m_lists = nullptr;
  FileList* m_matchedList = nullptr;
  FileList* m_notFoundList = nullptr;
  FocusRing* m_focusRing = nullptr;
  // The bytes of the names the two lists were last given.
  std::vector<std::string> m_shownMatchedNames;
  std::vector<std::string> m_shownNotFoundNames;
};

} // namespace quillmere
