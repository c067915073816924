#include "gui/intake/drop_area_view.h"

#include "gui/intake/drop_area_accessibility.h"
#include "gui/intake/drop_area_box.h"
#include "gui/views/display_text.h"
#include "gui/views/heading_label.h"
#include "gui/views/visual_vocabulary.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QFileDialog>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSysInfo>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <optional>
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

// The folder is only read where it lies, so any action the source offers will
// do; the source must only never be told one it did not offer. GTK file
// managers narrow the offer to the modifier's action (Shift: only Move,
// Ctrl+Shift: only Link). Copy is answered where offered, then Link, and Move
// last: a source learns that a move succeeded and may then remove what it
// sent. Thunar and Nautilus do not: over X11 a GTK 3 source deletes only when
// the target asks for its DELETE target, which Qt never does, Thunar stops
// that signal anyway, and Nautilus's GTK 4 drag source has no handler for it.
std::optional<Qt::DropAction> answeringAction(Qt::DropActions offered) {
  for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction, Qt::MoveAction}) {
    if (offered.testFlag(action)) {
      return action;
    }
  }
  return std::nullopt;
}

bool acceptWith(QDropEvent& event, std::optional<Qt::DropAction> action) {
  if (!action) {
    event.ignore();
    return false;
  }
  event.setDropAction(*action);
  event.accept();
  return true;
}

// Another machine's file URL (file://nas/...) names no folder here; an empty
// host, "localhost" or this machine's own name do.
bool isThisMachine(const QString& host) {
  return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
         host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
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
  if (url.isLocalFile() && isThisMachine(url.host())) {
    // Names are bytes: decoding the path as text would turn every byte that is
    // not UTF-8 into U+FFFD, so the bytes come straight from the percent-encoding.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (auto fileURL = FileURL::fromPath(path.toStdString())) {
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
bool DropAreaView::takesDrag(const QDropEvent& event) const {
  return isEnabled() && event.mimeData()->hasUrls();
}

bool DropAreaView::answerDrag(QDropEvent& event) const {
  if (!takesDrag(event)) {
    event.ignore();
    return false;
  }
  return acceptWith(event, answeringAction(event.possibleActions()));
}

void DropAreaView::dragEnterEvent(QDragEnterEvent* event) {
  reportHover(answerDrag(*event));
}

// A source offers anew on every move: a modifier pressed or let go over the
// area changes what it offers, and the border shows what it was last told.
void DropAreaView::dragMoveEvent(QDragMoveEvent* event) {
  reportHover(answerDrag(*event));
}

void DropAreaView::dragLeaveEvent(QDragLeaveEvent* event) {
  event->accept();
  reportHover(false);
}

void DropAreaView::dropEvent(QDropEvent* event) {
  // The drop ends the drag whatever its outcome, and the owner may replace
  // this area from inside folderSelected: the hover goes first.
  reportHover(false);
  event->ignore();
  if (!takesDrag(*event)) {
    return;
  }
  const std::optional<Qt::DropAction> action = answeringAction(event->possibleActions());
  const QPointer<DropAreaView> alive(this);
  if (!action) {
    // No action to answer with: the folder cannot be taken without telling
    // the source something it did not offer.
    m_area.refuseUnansweredDrop();
  } else {
    std::vector<DroppedURL> urls;
    for (const QUrl& url : event->mimeData()->urls()) {
      urls.push_back(droppedURL(url));
    }
    if (m_area.handleDrop(urls, *m_platform)) {
      acceptWith(*event, action);
    }
  }
  if (!alive) {
    return;
  }
  refresh();
  announceRefusal();
}

void DropAreaView::refuseSurplusFolders() {
  m_area.refuseSurplusFolders();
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
