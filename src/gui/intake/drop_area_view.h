#pragma once

#include "core/intake/drop_area.h"
#include "core/intake/intake_platform.h"
#include "core/platform/file_url.h"
#include "gui/views/focus_ring.h"

#include <QColor>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace quillmere {

class DropAreaBox;
class HeadingLabel;

/// The drop area on screen: a heading, a box naming the chosen folder (or
/// inviting a drop or a click) and, after a refusal, a red error line. A click
/// anywhere, or Space or Enter while it has the focus, opens the folder panel;
/// drops go through DropArea's rules. Assistive technology sees one button
/// named by the heading whose description is what the area says now.
class DropAreaView : public QWidget, public FocusRingShape {
  Q_OBJECT

public:
  using FolderPanel = std::function<std::optional<QUrl>()>;

  DropAreaView(QString title, QString placeholder, QWidget* parent = nullptr);
  ~DropAreaView() override;

  void setFolder(std::optional<FileURL> folder);
  /// Replaces the modal folder dialog; answers the chosen location or none.
  void setFolderPanel(FolderPanel folderPanel);
  /// Replaces the local platform (no grants, no packages).
  void setIntakePlatform(std::unique_ptr<IntakePlatform> platform);
  /// Takes \p location as a drop of that one location would be taken: the same
  /// rules, the same refusal text and the same folderSelected.
  void receiveDrop(const DroppedURL& location);
  /// More folders were handed over at once than the window has areas: takes
  /// none and says that it takes one selects folder and one RAW folder.
  void refuseSurplusFolders();

  [[nodiscard]] const DropArea& state() const { return m_area; }
  /// What the two lines of the box say before shortening.
  [[nodiscard]] QString nameLineText() const;
  [[nodiscard]] QString pathLineText() const;
  /// The error line's text; empty while no error is shown.
  [[nodiscard]] QString errorText() const;
  /// What a screen reader describes the area with: the refusal, while one is
  /// shown, then the two lines of the box.
  [[nodiscard]] QString accessibleText() const;
  /// Opens the folder panel and takes the chosen folder, as a click does.
  void chooseFolder();
  /// The focus ring surrounds the box.
  [[nodiscard]] QRect focusRingRect() const override;
  /// The box's border colour at this moment, animation included.
  [[nodiscard]] QColor borderColor() const;
  [[nodiscard]] const DropAreaBox* box() const { return m_box; }
  /// The line under the box that shows a refusal; hidden while there is none.
  [[nodiscard]] QLabel* refusalLine() const { return m_errorLine; }

signals:
  /// A dropped or chosen folder was accepted; \p folder is the location as
  /// received. A receiver may delete this area.
  void folderSelected(const quillmere::FileURL& folder);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  /// A drag this area could take: it carries URLs and the window is not busy.
  [[nodiscard]] bool takesDrag(const QDropEvent& event) const;
  /// Accepts a drag this area takes with the action to answer the source
  /// with, or ignores it; true when accepted.
  bool answerDrag(QDropEvent& event) const;
  void reportHover(bool targeted);
  void refresh();
  void announceRefusal();

  DropArea m_area;
  std::unique_ptr<IntakePlatform> m_platform;
  FolderPanel m_folderPanel;
  HeadingLabel* m_heading;
  DropAreaBox* m_box;
  QLabel* m_errorLine;
  // The refusal now shown was already shown before the last attempt.
  bool m_refusalRepeated = false;
  QVariantAnimation* m_hoverAnimation;
  bool m_pressInside = false;
  QString m_describedText;
};

/// The path of a folder as shown: the home folder's path at its start becomes "~".
[[nodiscard]] QString abbreviatingWithTilde(const QString& path, const QString& homePath);

/// Qt's URL of a drop or of the folder panel as the intake rules see it.
[[nodiscard]] DroppedURL droppedURL(const QUrl& url);

/// The folder dialog titled "Choose Folder" that picks one folder, no files.
[[nodiscard]] std::optional<QUrl> presentFolderPanel(QWidget* parent);

} // namespace quillmere
