#pragma once

#include "gui/window/dialog_presenter.h"
#include "core/intake/dropped_url.h"
#include "core/workspace/workspace.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <span>

class QLabel;

namespace quillmere {

class DropAreaView;
class FileList;
class RatingPicker;
class RectangleButton;
class Stat;

/// The root view of a window: owns its workspace and shows it. Every control
/// changes the workspace through one of its operations; afterwards every widget
/// is brought in line with the workspace again, so nothing shown outlives it.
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
  void receiveFolders(std::span<const DroppedURL> folders);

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
  void presentPendingDialogs();
  void growWindowToFit();
  void applyColours();

  Workspace m_workspace;
  std::unique_ptr<DialogPresenter> m_presenter;

  QLabel* m_title = nullptr;
  QLabel* m_version = nullptr;
  QLabel* m_tagline = nullptr;
  DropAreaView* m_selectsArea = nullptr;
  DropAreaView* m_rawArea = nullptr;
  RectangleButton* m_matchButton = nullptr;
  QWidget* m_results = nullptr;
  Stat* m_matchedStat = nullptr;
  Stat* m_notFoundStat = nullptr;
  QWidget* m_ratingSection = nullptr;
  RatingPicker* m_ratingPicker = nullptr;
  RectangleButton* m_applyButton = nullptr;
  QWidget* m_lists = nullptr;
  FileList* m_matchedList = nullptr;
  FileList* m_notFoundList = nullptr;
};

} // namespace quillmere
