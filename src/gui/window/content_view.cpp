#include "gui/window/content_view.h"

#include "gui/intake/drop_area_accessibility.h"
#include "gui/intake/drop_area_view.h"
#include "gui/views/choice_box.h"
#include "gui/views/display_text.h"
#include "gui/views/divider.h"
#include "gui/views/file_list.h"
#include "gui/views/focus_ring.h"
#include "gui/views/rectangle_button.h"
#include "gui/views/star_icon.h"
#include "gui/views/stat.h"
#include "gui/views/view_accessibility.h"
#include "gui/views/visual_vocabulary.h"
#include "gui/window/message_box_presenter.h"
#include "gui/window/rating_accessibility.h"
#include "gui/window/rating_picker.h"
#include "gui/window/run_controller.h"
#include "gui/window/run_progress_view.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

namespace quillmere {

namespace {

void setTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

// Wraps \p child with empty space below (or above) it; hiding the wrapper
// hides the space too, as if the child carried it as its own padding.
QWidget* padded(QWidget* child, int above, int below, QWidget* parent) {
  auto* wrapper = new QWidget(parent);
  auto* layout = new QVBoxLayout(wrapper);
  layout->setContentsMargins(0, above, 0, below);
  layout->setSpacing(0);
  layout->addWidget(child);
  return wrapper;
}

// What the apply button means as one phrase, for a screen reader: the stars
// it draws become words.
QString applyButtonName(qint64 stars, qint64 raws) {
  const QString rating =
      stars == 1 ? ContentView::tr("1 star") : ContentView::tr("%1 stars").arg(stars);
  const QString count = raws == 1 ? ContentView::tr("1 RAW") : ContentView::tr("%1 RAWs").arg(raws);
  return ContentView::tr("Apply %1 to %2").arg(rating, count);
}

// With each select's own rating the button says both shares: "Apply own to
// 3 ·", the chosen stars, "to 4 RAWs"; or only the first when every file has
// a rated select.
void showSelectRatingsApply(RectangleButton& button, const Workspace& workspace) {
  const RatingPlanCounts counts = countPlan(workspace.plannedRatings());
  const auto stars = static_cast<int>(workspace.selectedRating());
  if (counts.chosen == 0) {
    button.setTrailingStarsLabel(ContentView::tr("Apply own ratings"), 0,
                                 ContentView::tr("to %1 RAWs").arg(counts.fromSelects));
    button.setAccessibleName(
        ContentView::tr("Apply each select's own rating to %1 RAWs").arg(counts.fromSelects));
    return;
  }
  button.setTrailingStarsLabel(ContentView::tr("Apply own to %1 \u00B7").arg(counts.fromSelects),
                               stars, ContentView::tr("to %1 RAWs").arg(counts.chosen));
  button.setAccessibleName(
      ContentView::tr("Apply each select's own rating to %1, %2")
          .arg(counts.fromSelects)
          .arg(applyButtonName(workspace.selectedRating(), counts.chosen)));
}

// What a list shows is compared with the workspace name by name, as the
// bytes it was built from, so that an update that leaves a list as it is (a
// star click, a rating run) costs a glance instead of a new list; names that
// are not UTF-8 compare as equal as any other.
template <typename Entry, typename NameOf>
void showNames(FileList& list, std::vector<std::string>& shownBytes,
               const std::vector<Entry>& entries, NameOf nameOf) {
  const auto sameName = [&nameOf](const std::string& shown, const Entry& entry) {
    return std::string_view(shown) == nameOf(entry);
  };
  if (std::ranges::equal(shownBytes, entries, sameName))
    return;
  shownBytes.clear();
  shownBytes.reserve(entries.size());
  QStringList names;
  names.reserve(static_cast<qsizetype>(entries.size()));
  for (const Entry& entry : entries) {
    const std::string_view name = nameOf(entry);
    shownBytes.emplace_back(name);
    names.append(displayText(name));
  }
  list.setFiles(std::move(names));
}

} // namespace

ContentView::ContentView(std::unique_ptr<DialogPresenter> presenter, QWidget* parent)
    : QWidget(parent), m_presenter(std::move(presenter)) {
  if (!m_presenter)
    m_presenter = std::make_unique<MessageBoxPresenter>();
  // Before any child exists, so that no part is first seen without its interface.
  installViewAccessibility();
  installDropAreaAccessibility();
  installRatingAccessibility();
  setFixedWidth(kWidth);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 40, 40, 32);
  column->setSpacing(0);

  column->addWidget(makeHeader());
  column->addSpacing(32);

  m_selectsArea = new DropAreaView(QStringLiteral("Selects"),
                                   QStringLiteral("Drop your selects folder here"), this);
  connect(m_selectsArea, &DropAreaView::folderSelected, this, [this](const FileURL& folder) {
    perform([&folder](Workspace& workspace) { workspace.chooseSelectsFolder(folder); });
  });
  column->addWidget(m_selectsArea);
  column->addSpacing(20);

  m_rawArea = new DropAreaView(QStringLiteral("RAW library"),
                               QStringLiteral("Drop your RAW folder here"), this);
  connect(m_rawArea, &DropAreaView::folderSelected, this, [this](const FileURL& folder) {
    perform([&folder](Workspace& workspace) { workspace.chooseRawFolder(folder); });
  });
  column->addWidget(m_rawArea);
  column->addSpacing(28);

  m_matchButton = new RectangleButton(this);
  m_matchButton->setText(tr("Match selects"));
  m_matchButton->setLetterSpacing(kButtonTracking);
  connect(m_matchButton, &QAbstractButton::clicked, this, [this] { m_runs->startMatch(); });
  column->addWidget(m_matchButton);
  column->addSpacing(28);

  m_matchProgress = new RunProgressView(this);
  m_matchProgressRow = padded(m_matchProgress, 0, 28, this);
  m_matchProgressRow->hide();
  column->addWidget(m_matchProgressRow);

  m_results = makeResults();
  column->addWidget(m_results);
  column->addStretch(1);

  m_focusRing = new FocusRing(this);
  addApplyShortcut();

  m_runs = std::make_unique<RunController>(m_workspace, *this, *m_matchProgress, *m_ratingProgress);
  connect(m_runs.get(), &RunController::phaseChanged, this, [this] {
    showRunState();
    growWindowToFit();
  });
  connect(m_runs.get(), &RunController::matchStored, this, &ContentView::showWorkspace);
  connect(m_runs.get(), &RunController::ratingReported, this, [this] {
    showWorkspace();
    presentPendingDialogs();
  });

  setAutoFillBackground(false);
  applyColours();
  showWorkspace();
}

// Ctrl+Return applies from anywhere in the window; the confirmation still
// comes, so the shortcut is as safe as the button.
void ContentView::addApplyShortcut() {
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return),
                                   QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
      if (!m_runs->isRunning() && m_applyButton->isVisibleTo(this) && m_applyButton->isEnabled())
        m_applyButton->click();
    });
  }
}

ContentView::~ContentView() = default;

void ContentView::receiveFolders(std::span<const DroppedURL> folders) {
  // A file manager hands over its selection in an order that says nothing
  // about which folder is which, so a third folder makes every one doubtful.
  if (folders.size() > 2) {
    m_selectsArea->refuseSurplusFolders();
    return;
  }
  if (!folders.empty())
    m_selectsArea->receiveDrop(folders[0]);
  if (folders.size() > 1)
    m_rawArea->receiveDrop(folders[1]);
}

QWidget* ContentView::makeHeader() {
  auto* header = new QWidget(this);
  auto* rows = new QVBoxLayout(header);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);

  auto* titleRow = new QWidget(header);
  titleRow->setFixedHeight(20);
  auto* title = new QHBoxLayout(titleRow);
  title->setContentsMargins(0, 0, 0, 0);
  title->setSpacing(12);
  title->addWidget(new StarIcon(true, 16, titleRow), 0, Qt::AlignVCenter);
  m_title = new QLabel(tr("Quillmere").toUpper(), titleRow);
  // Read in its own case: a screen reader spells out words in capitals.
  m_title->setAccessibleName(tr("Quillmere"));
  m_title->setFont(trackedFont(titleFont(), 3.2));
  title->addWidget(m_title, 0, Qt::AlignVCenter);
  title->addStretch(1);
  m_version = new QLabel(tr("Beta 1.0").toUpper(), titleRow);
  m_version->setAccessibleName(tr("Beta 1.0"));
  m_version->setFont(trackedFont(versionFont(), 1.2));
  title->addWidget(m_version, 0, Qt::AlignVCenter);
  rows->addWidget(titleRow);

  m_tagline = new QLabel(tr("Match your selects to their RAWs."), header);
  m_tagline->setFont(taglineFont());
  rows->addWidget(m_tagline);
  return header;
}

QWidget* ContentView::makeResults() {
  auto* results = new QWidget(this);
  auto* layout = new QVBoxLayout(results);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  layout->addWidget(new Divider(results));
  layout->addSpacing(22);

  auto* counts = new QWidget(results);
  auto* countsRow = new QHBoxLayout(counts);
  countsRow->setContentsMargins(0, 0, 0, 0);
  countsRow->setSpacing(56);
  m_matchedStat = new Stat(0, QStringLiteral("Matched"), false, counts);
  m_notFoundStat = new Stat(0, QStringLiteral("Not found"), true, counts);
  countsRow->addWidget(m_matchedStat, 0, Qt::AlignTop);
  countsRow->addWidget(m_notFoundStat, 0, Qt::AlignTop);
  countsRow->addStretch(1);
  layout->addWidget(counts);
  layout->addSpacing(24);

  auto* rating = new QWidget(results);
  auto* ratingColumn = new QVBoxLayout(rating);
  ratingColumn->setContentsMargins(0, 0, 0, 0);
  ratingColumn->setSpacing(0);
  m_ratingPicker = new RatingPicker(rating);
  connect(m_ratingPicker, &RatingPicker::ratingChosen, this, [this](qint64 stars) {
    perform([stars](Workspace& workspace) { workspace.chooseRating(stars); });
  });
  ratingColumn->addWidget(m_ratingPicker, 0, Qt::AlignLeft);
  ratingColumn->addSpacing(12);
  // Offered only after a match in which some select carries its own rating.
  m_selectRatingsChoice = new ChoiceBox(tr("Use each select's own rating"), rating);
  m_selectRatingsChoice->setAccessibleDescription(
      tr("The chosen stars go to the RAW files whose selects have none"));
  connect(m_selectRatingsChoice, &QAbstractButton::clicked, this, [this](bool checked) {
    perform([checked](Workspace& workspace) { workspace.chooseUseSelectRatings(checked); });
  });
  m_selectRatingsRow = padded(m_selectRatingsChoice, 0, 12, rating);
  ratingColumn->addWidget(m_selectRatingsRow);
  m_applyButton = new RectangleButton(rating);
  m_applyButton->setProminent(true);
  m_applyButton->setLetterSpacing(kButtonTracking);
  connect(m_applyButton, &QAbstractButton::clicked, this,
          [this] { perform([](Workspace& workspace) { workspace.requestApply(); }); });
  ratingColumn->addWidget(m_applyButton);
  m_ratingProgress = new RunProgressView(rating);
  m_ratingProgress->hide();
  ratingColumn->addWidget(m_ratingProgress);
  m_ratingSection = rating;
  layout->addWidget(m_ratingSection);

  auto* lists = new QWidget(results);
  auto* listsRow = new QHBoxLayout(lists);
  listsRow->setContentsMargins(0, 0, 0, 0);
  listsRow->setSpacing(32);
  m_matchedList = new FileList(QStringLiteral("Matched RAWs"), {}, false, lists);
  m_notFoundList = new FileList(QStringLiteral("Not found"), {}, true, lists);
  // Side by side the two lists share one height, so their regions line up.
  listsRow->addWidget(m_matchedList, 1);
  listsRow->addWidget(m_notFoundList, 1);
  m_lists = padded(lists, 28, 0, results);
  layout->addWidget(m_lists);
  return results;
}

// While a run reads the workspace nothing changes it: the run holds back
// input, and what reaches the view all the same (a screen reader's action) is
// turned away here, each part showing the workspace as it still is.
void ContentView::perform(const std::function<void(Workspace&)>& operation) {
  if (m_runs->isRunning()) {
    showWorkspace();
    return;
  }
  operation(m_workspace);
  showWorkspace();
  presentPendingDialogs();
}

// Once a run's progress shows, nothing that could change the workspace takes
// input, and the progress display takes the place the run began from.
void ContentView::showRunState() {
  const RunController& runs = *m_runs;
  const bool shown = runs.phase() == RunController::Phase::shown;
  // An undo shows its progress where a rating run does.
  const bool rating = runs.kind() != RunController::Kind::match;
  m_selectsArea->setEnabled(!shown);
  m_rawArea->setEnabled(!shown);
  m_matchButton->setEnabled(m_workspace.canMatch() && !shown);
  m_ratingPicker->setEnabled(!shown);
  m_selectRatingsChoice->setEnabled(!shown);
  m_applyButton->setEnabled(!shown);
  m_matchProgressRow->setVisible(shown && !rating);
  m_ratingProgress->setVisible(shown && rating);
  m_applyButton->setVisible(!(shown && rating));
}

void ContentView::showWorkspace() {
  const Workspace& workspace = m_workspace;
  m_selectsArea->setFolder(workspace.selectsFolder());
  m_rawArea->setFolder(workspace.rawFolder());

  m_matchButton->setProminent(!workspace.hasMatched());
  showRunState();

  const bool hasRaws = !workspace.matchedRAWs().empty();
  const bool hasUnmatched = !workspace.unmatchedFiles().empty();
  const auto rawCount = static_cast<qint64>(workspace.matchedRAWs().size());

  m_matchedStat->setValue(workspace.matchedCount());
  m_notFoundStat->setValue(workspace.notFoundCount());
  m_ratingPicker->setRating(workspace.selectedRating());
  m_selectRatingsRow->setVisible(workspace.hasSelectRatings());
  m_selectRatingsChoice->setChecked(workspace.useSelectRatings());
  if (workspace.appliesSelectRatings()) {
    showSelectRatingsApply(*m_applyButton, workspace);
  } else {
    m_applyButton->setTrailingStarsLabel(tr("Apply"), static_cast<int>(workspace.selectedRating()),
                                         tr("to %1 RAWs").arg(rawCount));
    m_applyButton->setAccessibleName(applyButtonName(workspace.selectedRating(), rawCount));
  }
  showNames(*m_matchedList, m_shownMatchedNames, workspace.matchedRAWs(),
            [](const FileURL& raw) { return raw.lastPathComponent(); });
  showNames(*m_notFoundList, m_shownNotFoundNames, workspace.unmatchedFiles(),
            [](const std::string& file) { return std::string_view(file); });

  m_ratingSection->setVisible(hasRaws);
  m_matchedList->setVisible(hasRaws);
  m_notFoundList->setVisible(hasUnmatched);
  m_lists->setVisible(hasRaws || hasUnmatched);
  m_results->setVisible(workspace.hasMatched());
  growWindowToFit();
}

// The window's minimum follows the content by itself; beyond that, results
// that appear get the room to show their lists in full, as long as the window
// is shorter than that. A window the user made taller keeps its height.
void ContentView::growWindowToFit() {
  // A list's new height reaches this view's size hint only through the layouts
  // in between, which Qt would bring up to date later, one posted event per
  // level (and not at all for a level whose last request came while it was
  // hidden). The growth is measured now, so they are settled now, innermost
  // first.
  for (QWidget* list :
       {static_cast<QWidget*>(m_matchedList), static_cast<QWidget*>(m_notFoundList)})
    for (QWidget* widget = list; widget != this; widget = widget->parentWidget())
      if (QLayout* layout = widget->layout())
        layout->activate();
  layout()->activate();
  const int missing = sizeHint().height() - height();
  if (missing <= 0 || !isVisible())
    return;
  QWidget* top = window();
  top->resize(top->width(), top->height() + missing);
}

void ContentView::presentPendingDialogs() {
  if (m_workspace.showApplyConfirmation()) {
    const std::string message = applyConfirmationMessage(m_workspace);
    const bool apply =
        m_presenter->confirmApply(this, tr("Apply Rating?"), QString::fromStdString(message));
    m_workspace.closeApplyConfirmation();
    if (apply) {
      m_runs->startRating();
      return;
    }
    showWorkspace();
  }
  if (m_workspace.showResultAlert()) {
    m_presenter->showResult(this, tr("Quillmere"),
                            QString::fromStdString(m_workspace.resultMessage()));
    m_workspace.closeResultAlert();
    showWorkspace();
  }
}

QSize ContentView::sizeHint() const {
  return {kWidth, std::max(kMinimumHeight, QWidget::sizeHint().height())};
}

QSize ContentView::minimumSizeHint() const {
  return {kWidth, std::max(kMinimumHeight, QWidget::minimumSizeHint().height())};
}

void ContentView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), windowBackground(palette()));
}

void ContentView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange)
    applyColours();
}

void ContentView::applyColours() {
  // Containers that fill their background (the lists' scroll regions) take
  // the window background, so the column reads as one surface.
  useWindowBackground(*this);
  const QPalette& current = palette();
  setTextColour(m_title, primaryColor(current));
  setTextColour(m_version, secondaryColor(current));
  setTextColour(m_tagline, secondaryColor(current));
}

} // namespace quillmere
