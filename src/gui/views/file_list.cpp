#include "gui/views/file_list.h"

#include "gui/views/file_name_model.h"
#include "gui/views/file_row_delegate.h"
#include "gui/views/heading_label.h"
#include "gui/views/visual_vocabulary.h"

#include <QEvent>
#include <QListView>
#include <QVBoxLayout>
#include <algorithm>

namespace quillmere {
namespace {

constexpr int kSpacing = 6;

// Each row carries the gap to the row above on its top edge. The first row's
// gap lies above the region, out of sight, so rows start at the region's top
// edge and the last one ends at its bottom edge, as a stack of lines with
// gaps between them does.
class FileListView final : public QListView {
public:
  FileListView(FileRowDelegate* delegate, QWidget* parent)
      : QListView(parent), m_delegate(delegate) {
    setItemDelegate(delegate);
    setViewportMargins(0, -delegate->gap(), 0, 0);
  }

  // As high as its rows, up to the region's maximum; recomputed whenever the
  // names change, so the layout (and the window) follow the list.
  [[nodiscard]] QSize sizeHint() const override {
    const int rows = model() != nullptr ? model()->rowCount() : 0;
    const int content =
        rows == 0 ? 0 : rows * (m_delegate->gap() + m_delegate->lineHeight()) - m_delegate->gap();
    return {QListView::sizeHint().width(), std::min(content, kFileListMaximumHeight)};
  }

private:
  FileRowDelegate* m_delegate;
};

} // namespace

FileList::FileList(QString title, QStringList files, bool muted, QWidget* parent)
    : QWidget(parent), m_muted(muted), m_heading(new HeadingLabel(std::move(title), muted, this)),
      m_model(new FileNameModel(this)),
      m_delegate(new FileRowDelegate(detailFont(), kSpacing, this)),
      m_view(new FileListView(m_delegate, this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  // The list never grows past its heading and a full region, so that spare
  // height stays outside it instead of opening gaps between its parts.
  layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
  layout->addWidget(m_heading, 0, Qt::AlignLeft);
  layout->addWidget(m_view);
  // A screen reader announces the list by its heading when the focus enters it.
  m_view->setAccessibleName(m_heading->text());

  m_model->setNames(std::move(files));
  m_view->setModel(m_model);
  // Every row is as high as the first, so the view lays out a long list
  // without measuring each row.
  m_view->setUniformItemSizes(true);
  m_view->setSelectionMode(QAbstractItemView::NoSelection);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->setDragDropMode(QAbstractItemView::NoDragDrop);
  m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The region shows the window behind it: no frame, no background of its own.
  m_view->setFrameShape(QFrame::NoFrame);
  m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_view->setMaximumHeight(kFileListMaximumHeight);
  m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_view->viewport()->setAutoFillBackground(false);

  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  applyTone();
}

void FileList::setTitle(QString title) {
  m_heading->setText(std::move(title));
  m_view->setAccessibleName(m_heading->text());
}

void FileList::setFiles(QStringList files) {
  m_model->setNames(std::move(files));
  m_view->updateGeometry();
}

void FileList::setMuted(bool muted) {
  m_muted = muted;
  m_heading->setMuted(muted);
  applyTone();
}

const QStringList& FileList::files() const {
  return m_model->names();
}

QString FileList::displayedText(int row) const {
  const QModelIndex index = m_model->index(row);
  return m_delegate->displayedText(index.data().toString(), m_view->visualRect(index).width());
}

void FileList::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange)
    applyTone();
  QWidget::changeEvent(event);
}

// The rows' colour is worked out once per palette and tone, not per row drawn.
void FileList::applyTone() {
  m_delegate->setColor(textColor(palette(), m_muted));
  m_view->viewport()->update();
}

} // namespace quillmere
