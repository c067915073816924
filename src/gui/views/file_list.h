#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QListView;

namespace quillmere {

class FileNameModel;
class FileRowDelegate;
class HeadingLabel;

/// Maximum height of a FileList's scrolling region.
constexpr int kFileListMaximumHeight = 140;

/// A heading over a region, at most 140 pixels high, that scrolls a list of
/// names; each name on one line, shortened in the middle. Dimmed when muted.
/// The region is a view over a model of the names, so only the rows in sight
/// cost anything to draw.
class FileList : public QWidget {
  Q_OBJECT

public:
  FileList(QString title, QStringList files, bool muted, QWidget* parent = nullptr);

  void setTitle(QString title);
  /// Shows \p files in place of the current names, in one model reset.
  void setFiles(QStringList files);
  void setMuted(bool muted);
  [[nodiscard]] const QStringList& files() const;
  [[nodiscard]] bool isMuted() const { return m_muted; }
  [[nodiscard]] const HeadingLabel* heading() const { return m_heading; }
  /// The scrolling region: one list item per name.
  [[nodiscard]] QListView* listView() const { return m_view; }
  [[nodiscard]] const FileNameModel* model() const { return m_model; }
  /// The name in \p row as drawn at the region's current width, ellipsis included.
  [[nodiscard]] QString displayedText(int row) const;

protected:
  void changeEvent(QEvent* event) override;

private:
  void applyTone();

  bool m_muted;
  HeadingLabel* m_heading;
  FileNameModel* m_model;
  FileRowDelegate* m_delegate;
  QListView* m_view;
};

} // namespace quillmere
