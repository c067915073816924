#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace quillmere {

class ElidedLine;
class FolderIcon;

/// The box of a drop area: faint fill, a 1-pixel border inside its edge whose
/// colour blends from hairline (0) to the primary colour (1), the folder glyph
/// and the name and path lines. At least 76 pixels high, as wide as offered.
class DropAreaBox : public QWidget {
  Q_OBJECT

public:
  explicit DropAreaBox(QWidget* parent = nullptr);

  void setLines(const QString& nameLine, const QString& pathLine, bool hasFolder);
  /// 0 draws the border in hairline, 1 in the primary colour.
  void setHighlight(qreal highlight);
  [[nodiscard]] qreal highlight() const { return m_highlight; }
  [[nodiscard]] QColor borderColor() const;
  [[nodiscard]] const ElidedLine* nameLine() const { return m_nameLine; }
  [[nodiscard]] const ElidedLine* pathLine() const { return m_pathLine; }
  [[nodiscard]] const FolderIcon* folderIcon() const { return m_icon; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  qreal m_highlight = 0;
  FolderIcon* m_icon;
  ElidedLine* m_nameLine;
  ElidedLine* m_pathLine;
};

} // namespace quillmere
