#pragma once

#include "gui/window/dialog_presenter.h"
#include "core/intake/dropped_url.h"
#include "core/workspace/workspace.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QLabel;

namespace quillmere {

class DropAreaView;
class ChoiceBox;
class FileList;
class FocusRing;
class RatingPicker;
class RectangleButton;
class RunController;
class RunProgressView;
class Stat;

/// The root view of a window: owns its workspace and shows it. Every control
/// changes the workspace through one of its operations; afterwards every widget
/// is brought in line with the workspace again, so nothing shown outlives it.
/// The match and the rating run belong to its RunController; the view shows
/// what the controller's phase says (controls inactive, a progress display
/// with Stop) and the results the controller stores.
class ContentView : public QWidget {
  Q_OBJECT

public:
  static constexpr int kWidth = 560;
  static constexpr int kMinimumHeight = 560;

  /// A null \p presenter shows the dialogs as message boxes.
  explicit ContentView(std::unique_ptr<DialogPresenter> presenter = nullptr,
                       QWidget* parent = nullptr);
  ~ContentView() override;

  [[nodiscard]] const Workspace& workspace() const { return m_workspace; }

  /// Drops the first location on the "Selects" area and the second, if any, on
  /// the "RAW library" area, one at a time (folders named on the command line).
  /// With more than two it takes none, and the "Selects" area says why.
  void receiveFolders(std::span<const DroppedURL> folders);

  /// Where the window's match and rating runs start, stop and end.
  [[nodiscard]] RunController& runs() const { return *m_runs; }

  /// The progress displays of a match and of a rating run.
  [[nodiscard]] RunProgressView* matchProgress() const { return m_matchProgress; }
  [[nodiscard]] RunProgressView* ratingProgress() const { return m_ratingProgress; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  QWidget* makeHeader();
  QWidget* makeResults();
  void perform(const std::function<void(Workspace&)>& operation);
  void showWorkspace();
  void showRunState();
  void presentPendingDialogs();
  void growWindowToFit();
  void applyColours();
  void addApplyShortcut();

  Workspace m_workspace;
  std::unique_ptr<DialogPresenter> m_presenter;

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
  ChoiceBox* m_selectRatingsChoice = nullptr;
  QWidget* m_selectRatingsRow = nullptr;
  RectangleButton* m_applyButton = nullptr;
  RunProgressView* m_ratingProgress = nullptr;
  QWidget* m_lists = nullptr;
  FileList* m_matchedList = nullptr;
  FileList* m_notFoundList = nullptr;
  FocusRing* m_focusRing = nullptr;
  // The bytes of the names the two lists were last given.
  std::vector<std::string> m_shownMatchedNames;
  std::vector<std::string> m_shownNotFoundNames;
  // Declared last, so that it goes first: the run it may be waiting for reads
  // the workspace, and it reaches into the progress displays.
  std::unique_ptr<RunController> m_runs;
};

} // namespace quillmere
