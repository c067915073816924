#include "gui/intake/drop_area_view.h"

#include "gui/intake/drop_area_accessibility.h"
#include "gui/intake/drop_area_box.h"
#include "gui/views/display_text.h"
#include "gui/views/heading_label.h"
#include "gui/views/visual_vocabulary.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QFile>
#include <QFileDialog>
#include <QAccessible>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <span>
#include <vector>

namespace quillmere {
namespace {

constexpr int kSpacing = 8;
constexpr int kHoverFadeMilliseconds = 120;

// The standard ease-out timing curve, cubic Bézier (0, 0) (0.58, 1) (1, 1).
QEasingCurve easeOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

QString translated(const char* text) {
  return QCoreApplication::translate("DropArea", text);
}

// The folder is only read where it lies. A drop taken as the move a source
// proposes (Shift held, or another volume) could lead it to believe the folder
// has gone, so a drop is always a copy, and a source that offers no copy is
// turned away.
bool offersCopy(const QDropEvent& event) {
  return (event.possibleActions() & Qt::CopyAction) != 0;
}

void acceptAsCopy(QDropEvent& event) {
  event.setDropAction(Qt::CopyAction);
  event.accept();
}

} // namespace

QString abbreviatingWithTilde(const QString& path, const QString& homePath) {
  if (homePath.isEmpty() || homePath == QLatin1String("/")) {
    return path;
  }
  if (path == homePath) {
    return QStringLiteral("~");
  }
  if (path.startsWith(homePath + QLatin1Char('/'))) {
    return QLatin1Char('~') + path.mid(homePath.size());
  }
  return path;
}

DroppedURL droppedURL(const QUrl& url) {
  if (url.isLocalFile()) {
    const std::string path = QFile::encodeName(url.toLocalFile()).toStdString();
    if (auto fileURL = FileURL::fromPath(path)) {
      return DroppedURL::fileLocation(std::move(*fileURL));
    }
  }
  return DroppedURL::otherScheme(url.toString().toStdString());
}

std::optional<QUrl> presentFolderPanel(QWidget* parent) {
  QFileDialog panel(parent);
  panel.setWindowTitle(QCoreApplication::translate("DropArea", "Choose Folder"));
  panel.setFileMode(QFileDialog::Directory);
  panel.setOption(QFileDialog::ShowDirsOnly);
  if (panel.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  const QList<QUrl> chosen = panel.selectedUrls();
  if (chosen.isEmpty()) {
    return std::nullopt;
  }
  return chosen.front();
}

DropAreaView::DropAreaView(QString title, QString placeholder, QWidget* parent)
    : QWidget(parent), m_platform(std::make_unique<LocalIntakePlatform>()),
      m_heading(new HeadingLabel(title, false, this)), m_box(new DropAreaBox(this)),
      m_errorLine(new QLabel(this)), m_hoverAnimation(new QVariantAnimation(this)) {
  m_area.title = title.toStdString();
  m_area.placeholder = placeholder.toStdString();
  m_folderPanel = [this] { return presentFolderPanel(this); };
  m_area.onFolderSelected = [this](const FileURL& folder) { emit folderSelected(folder); };

  installDropAreaAccessibility();
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

  m_errorLine->setFont(detailFont());
  m_errorLine->setWordWrap(true);
  m_errorLine->setTextFormat(Qt::PlainText);
  m_errorLine->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette errorPalette = m_errorLine->palette();
  errorPalette.setColor(QPalette::WindowText, redColor());
  m_errorLine->setPalette(errorPalette);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSpacing);
  layout->addWidget(m_heading, 0, Qt::AlignLeft);
  layout->addWidget(m_box);
  layout->addWidget(m_errorLine);

  m_hoverAnimation->setDuration(kHoverFadeMilliseconds);
  m_hoverAnimation->setEasingCurve(easeOut());
  connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { m_box->setHighlight(value.toReal()); });

  m_describedText = accessibleText();
  refresh();
}

DropAreaView::~DropAreaView() {
  m_area.releaseScopedFolder(*m_platform);
}

void DropAreaView::setFolder(std::optional<FileURL> folder) {
  if (folder == m_area.folder)
    return;
  m_area.folder = std::move(folder);
  refresh();
}

void DropAreaView::setFolderPanel(FolderPanel folderPanel) {
  m_folderPanel = std::move(folderPanel);
}

void DropAreaView::setIntakePlatform(std::unique_ptr<IntakePlatform> platform) {
  m_area.releaseScopedFolder(*m_platform);
  m_platform = std::move(platform);
}

void DropAreaView::receiveDrop(const DroppedURL& location) {
  const QPointer<DropAreaView> alive(this);
  (void)m_area.handleDrop(std::span(&location, 1), *m_platform);
  if (alive) {
    refresh();
  }
}

QString DropAreaView::nameLineText() const {
  if (!m_area.folder) {
    return QString::fromStdString(m_area.placeholder);
  }
  return displayText(m_area.folder->lastPathComponent());
}

QString DropAreaView::pathLineText() const {
  if (!m_area.folder) {
    return translated("or click to choose");
  }
  return abbreviatingWithTilde(displayText(m_area.folder->path()), QDir::homePath());
}

QString DropAreaView::errorText() const {
  if (!m_area.dropError) {
    return {};
  }
  return translated(m_area.dropError->c_str());
}

QString DropAreaView::accessibleText() const {
  const QString lines = nameLineText() + QStringLiteral(", ") + pathLineText();
  if (!m_area.dropError) {
    return lines;
  }
  return errorText() + QLatin1Char(' ') + lines;
}

QRect DropAreaView::focusRingRect() const {
  return m_box->geometry();
}

QColor DropAreaView::borderColor() const {
  return m_box->borderColor();
}

void DropAreaView::mousePressEvent(QMouseEvent* event) {
  m_pressInside = event->button() == Qt::LeftButton;
  event->accept();
}

void DropAreaView::mouseReleaseEvent(QMouseEvent* event) {
  const bool isClick = m_pressInside && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
  m_pressInside = false;
  event->accept();
  if (isClick) {
    chooseFolder();
  }
}

void DropAreaView::keyPressEvent(QKeyEvent* event) {
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  const bool opens = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
  if (!opens || modifiers != Qt::NoModifier || event->isAutoRepeat()) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  chooseFolder();
}

// Qt hands drags to an inactive widget too; while the window is busy a drop
// is refused like any drop that does not carry folders.
void DropAreaView::dragEnterEvent(QDragEnterEvent* event) {
  if (!isEnabled() || !event->mimeData()->hasUrls() || !offersCopy(*event)) {
    event->ignore();
    return;
  }
  acceptAsCopy(*event);
  reportHover(true);
}

void DropAreaView::dragMoveEvent(QDragMoveEvent* event) {
  acceptAsCopy(*event);
}

void DropAreaView::dragLeaveEvent(QDragLeaveEvent* event) {
  event->accept();
  reportHover(false);
}

void DropAreaView::dropEvent(QDropEvent* event) {
  if (!isEnabled() || !offersCopy(*event)) {
    event->ignore();
    return;
  }
  std::vector<DroppedURL> urls;
  for (const QUrl& url : event->mimeData()->urls()) {
    urls.push_back(droppedURL(url));
  }
  // The owner may replace this area from inside folderSelected.
  const QPointer<DropAreaView> alive(this);
  const bool taken = m_area.handleDrop(urls, *m_platform);
  if (taken) {
    acceptAsCopy(*event);
  } else {
    event->ignore();
  }
  if (!alive) {
    return;
  }
  // The drop ends the drag whatever its outcome.
  reportHover(false);
  refresh();
  announceRefusal();
}

void DropAreaView::hideEvent(QHideEvent* event) {
  // A minimised window hides its widgets spontaneously; the area is still on
  // screen for the user, so its grant stays.
  if (!event->spontaneous()) {
    m_area.releaseScopedFolder(*m_platform);
  }
  QWidget::hideEvent(event);
}

void DropAreaView::reportHover(bool targeted) {
  if (targeted == m_area.isTargeted) {
    return;
  }
  m_area.reportHover(targeted);
  m_hoverAnimation->stop();
  m_hoverAnimation->setStartValue(m_box->highlight());
  m_hoverAnimation->setEndValue(targeted ? 1.0 : 0.0);
  m_hoverAnimation->start();
}

void DropAreaView::chooseFolder() {
  if (!m_folderPanel) {
    return;
  }
  const std::optional<QUrl> chosen = m_folderPanel();
  if (!chosen) {
    return;
  }
  const QPointer<DropAreaView> alive(this);
  (void)m_area.acceptFolder(droppedURL(*chosen), *m_platform);
  if (alive) {
    refresh();
    announceRefusal();
  }
}

void DropAreaView::refresh() {
  m_heading->setText(QString::fromStdString(m_area.title));
  m_box->setLines(nameLineText(), pathLineText(), m_area.folder.has_value());
  m_refusalRepeated = m_area.dropError.has_value() && m_errorLine->isVisibleTo(this);
  m_errorLine->setText(errorText());
  m_errorLine->setVisible(m_area.dropError.has_value());
  if (const QString text = accessibleText(); text != m_describedText) {
    m_describedText = text;
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
  }
}

// A refusal appears under the box, out of the way of a screen reader's
// focus, and is read out as it appears, even when it repeats the last one:
// the refusal line is a notification, which Linux screen readers speak when
// it shows (Qt's AT-SPI bridge drops alert events), and the alert serves the
// other platforms.
void DropAreaView::announceRefusal() {
  if (!m_area.dropError) {
    return;
  }
  if (m_refusalRepeated) {
    QAccessibleEvent shownAgain(m_errorLine, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shownAgain);
  }
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

} // namespace quillmere
