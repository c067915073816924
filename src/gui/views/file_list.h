#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace quillmere {

class ElidedLine;
class HeadingLabel;

/// Maximum height of a FileList's scrolling region.
constexpr int kFileListMaximumHeight = 140;

/// A heading over a region, at most 140 pixels high, that scrolls a list of
/// names; each name on one line, shortened in the middle. Dimmed when muted.
class FileList : public QWidget {
  Q_OBJECT

public:
  FileList(QString title, QStringList files, bool muted, QWidget* parent = nullptr);

  void setFiles(QStringList files);
  [[nodiscard]] QStringList files() const { return m_files; }
  [[nodiscard]] bool isMuted() const { return m_muted; }
  [[nodiscard]] const HeadingLabel* heading() const { return m_heading; }
  [[nodiscard]] QScrollArea* scrollArea() const { return m_scrollArea; }
  /// The row widgets, in list order.
  [[nodiscard]] QList<ElidedLine*> rows() const;

private:
  void rebuildRows();

  QStringList m_files;
  bool m_muted;
  HeadingLabel* m_heading;
  QScrollArea* m_scrollArea;
  QWidget* m_rowsWidget;
  QVBoxLayout* m_rowsLayout;
};

} // namespace quillmere
