#include "gui/views/file_list.h"

#include "gui/views/elided_line.h"
#include "gui/views/heading_label.h"
#include "gui/views/visual_vocabulary.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace quillmere {
namespace {

constexpr int kSpacing = 6;

ElidedLine::Tone toneFor(bool muted) {
  return muted ? ElidedLine::Tone::Secondary : ElidedLine::Tone::Primary;
}

} // namespace

FileList::FileList(QString title, QStringList files, bool muted, QWidget* parent)
    : QWidget(parent), m_files(std::move(files)), m_muted(muted),
      m_heading(new HeadingLabel(std::move(title), muted, this)),
      m_scrollArea(new QScrollArea(this)), m_rowsWidget(new QWidget),
      m_rowsLayout(new QVBoxLayout(m_rowsWidget)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  // The list never grows past its heading and a full region, so that spare
  // height stays outside it instead of opening gaps between its parts.
  layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
  layout->addWidget(m_heading, 0, Qt::AlignLeft);
  layout->addWidget(m_scrollArea);

  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(kSpacing);
  m_rowsLayout->setAlignment(Qt::AlignTop);

  // The region shows the window behind it: no frame, no background of its own.
  m_scrollArea->setFrameShape(QFrame::NoFrame);
  m_scrollArea->setWidgetResizable(true);
  m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_scrollArea->setMaximumHeight(kFileListMaximumHeight);
  m_scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_scrollArea->setWidget(m_rowsWidget);
  // setWidget turns the rows' background on; it must stay off.
  m_scrollArea->viewport()->setAutoFillBackground(false);
  m_rowsWidget->setAutoFillBackground(false);

  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  rebuildRows();
}

void FileList::setFiles(QStringList files) {
  m_files = std::move(files);
  rebuildRows();
}

QList<ElidedLine*> FileList::rows() const {
  return m_rowsWidget->findChildren<ElidedLine*>(Qt::FindDirectChildrenOnly);
}

void FileList::rebuildRows() {
  for (ElidedLine* row : rows()) {
    delete row;
  }
  for (const QString& name : m_files) {
    auto* row = new ElidedLine(name, detailFont(), toneFor(m_muted), m_rowsWidget);
    row->setTabularDigits(true);
    m_rowsLayout->addWidget(row);
  }
}

} // namespace quillmere
