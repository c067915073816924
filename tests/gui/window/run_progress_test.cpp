// Drives real windows through long runs. The fault seam slows the listing of
// one tree, or the reading of its sidecars, so that a run lasts as long as a
// test needs it to and a run elsewhere stays quick.

#include "gui/window/content_view.h"
#include "gui/window/main_window.h"
#include "gui/window/run_controller.h"
#include "gui/window/run_progress_view.h"
#include "core/platform/confinement.h"
#include "core/sidecar/new_sidecar_document.h"
#include "support/ci.h"
#include "support/file_bytes.h"
#include "support/scoped_system_calls.h"
#include "support/temp_tree.h"
#include "window_driver.h"

#include <QAccessible>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace quillmere;
using namespace quillmere::testing;
using testing_support::fileBytes;
using testing_support::ScopedSystemCalls;
using testing_support::TempTree;

namespace {

namespace fs = std::filesystem;

// The folder whose listing and sidecar reads the seam slows.
std::string& slowFolder() {
  static std::string folder;
  return folder;
}

std::string pathOf(int fd) {
  std::string path(4096, '\0');
  const ssize_t length =
      ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
  path.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
  return path;
}

bool isSlow(int fd) {
  return !slowFolder().empty() && pathOf(fd).starts_with(slowFolder());
}

ssize_t slowReadDirectory(int fd, void* buffer, std::size_t size) {
  if (isSlow(fd))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return realSystemCalls().readDirectory(fd, buffer, size);
}

int slowOpen(const char* path, int flags, mode_t mode) {
  const std::string_view opened(path);
  if (!slowFolder().empty() && opened.starts_with(slowFolder()) && opened.ends_with(".xmp"))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return realSystemCalls().open(path, flags, mode);
}

// A sidecar beneath the RAW folder is read from its folder's descriptor.
int slowOpenAt(int folderFd, const char* path, int flags, mode_t mode) {
  if (std::string_view(path).ends_with(".xmp") && isSlow(folderFd))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return realSystemCalls().openAt(folderFd, path, flags, mode);
}

// A file outside both folders that a run's opening of a sidecar first tries to
// create, as a fault in the run could; what that attempt answered (0 for
// success, else its errno), -1 until one was made.
std::string& outsideProbe() {
  static std::string path;
  return path;
}
std::atomic<int> g_outsideProbeAnswer{-1};

int probingOpen(const char* path, int flags, mode_t mode) {
  if (!outsideProbe().empty() && std::string_view(path).contains(".xmp")) {
    const int fd = ::open(outsideProbe().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    g_outsideProbeAnswer.store(fd >= 0 ? 0 : errno);
    if (fd >= 0)
      ::close(fd);
  }
  return realSystemCalls().open(path, flags, mode);
}

// Selects IMG_n.jpg and RAW files IMG_n.CR2 spread over \p shoots folders,
// each RAW file with a sidecar rated 1 when \p withSidecars.
void makeLibrary(const TempTree& tree, int count, int shoots, bool withSidecars = false) {
  tree.folder("Selects");
  tree.folder("RAW");
  for (int i = 0; i < count; ++i) {
    const std::string name = "IMG_" + std::to_string(1000 + i);
    const std::string shoot = "RAW/shoot" + std::to_string(i % shoots) + "/";
    tree.file("Selects/" + name + ".jpg");
    tree.file(shoot + name + ".CR2");
    if (withSidecars)
      std::ofstream(tree.path(shoot + name + ".xmp"), std::ios::binary) << newSidecarDocument(1);
  }
}

QString qPath(const TempTree& tree, std::string_view relative) {
  return QString::fromStdString(tree.path(relative));
}

void chooseFolders(ContentView* view, const TempTree& tree) {
  dropPath(dropArea(view, "Selects"), qPath(tree, "Selects"));
  dropPath(dropArea(view, "RAW library"), qPath(tree, "RAW"));
}

struct SidecarCount {
  int rated = 0;
  int old = 0;
  int other = 0;
  int temporaries = 0;
};

// Each sidecar below \p folder is expected to be either as makeLibrary left it
// (rated 1) or rated \p rating and otherwise the same; anything else, and any
// temporary, is counted apart.
SidecarCount sidecarsUnder(const std::string& folder, std::int64_t rating) {
  SidecarCount count;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') && name.ends_with(".tmp")) {
      ++count.temporaries;
      continue;
    }
    if (entry.path().extension() != ".xmp")
      continue;
    const std::string document = fileBytes(entry.path());
    if (document == newSidecarDocument(rating))
      ++count.rated;
    else if (document == newSidecarDocument(1))
      ++count.old;
    else
      ++count.other;
  }
  return count;
}

QAction* menuAction(const QMainWindow& window, const QString& text) {
  for (QAction* menu : window.menuBar()->actions())
    for (QAction* candidate : menu->menu()->actions())
      if (candidate->text() == text)
        return candidate;
  return nullptr;
}

// Counts the times a widget is shown.
class ShowCounter final : public QObject {
public:
  explicit ShowCounter(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
  int shows = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show)
      ++shows;
    return false;
  }
};

bool controlsAreActive(ContentView* view) {
  return dropArea(view, "Selects")->isEnabled() && dropArea(view, "RAW library")->isEnabled() &&
         matchButton(view)->isEnabled();
}

const QRegularExpression kStoppedSummary(
    "^(\\d+) rated\\. 0 already rated this high or higher\\.\\n(\\d+) not rated: the run was "
    "stopped\\.$");

} // namespace

class RunProgressTest : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void aQuickMatchShowsNoProgress();
  void aRunChangesNothingOnScreenUntilItsProgressShows();
  void aSlowMatchShowsProgressAndStopLeavesTheWindowAsItWas();
  void escapeStopsARun();
  void aRunStartedFromTheKeyboardHandsTheFocusToStopAndBack();
  void aStoppedRatingRunReportsWhatWasLeftAndTheNextRunDoesTheRest();
  void closingDuringARunWaitsForTheBatchInFlight();
  void quitClosesEachWindowOnceItsRunHasStopped();
  void aSecondWindowWorksWhileTheFirstRuns();
  void aRatingRunIsConfinedToItsFoldersAndTheWindowIsNot();

private:
  MainWindow* openWindow();
  ContentView* openMatchedWindow(const TempTree& tree);

  std::unique_ptr<ScopedSystemCalls> m_calls;
  std::shared_ptr<DialogLog> m_log;
};

void RunProgressTest::init() {
  m_log = std::make_shared<DialogLog>();
  m_calls = std::make_unique<ScopedSystemCalls>();
  systemCalls().readDirectory = slowReadDirectory;
  systemCalls().open = slowOpen;
  systemCalls().openAt = slowOpenAt;
  // One walking thread and one rating thread, so that a slowed listing or
  // reading takes as long as its folders and sidecars add up to.
  qputenv("QUILLMERE_WALK_THREADS", "1");
  qputenv("QUILLMERE_RATING_THREADS", "1");
}

void RunProgressTest::cleanup() {
  // Every window waits for its run before it goes, so the seam is put back
  // only when no run can be using it.
  QList<QPointer<MainWindow>> windows;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<MainWindow*>(widget))
      windows.append(window);
  for (const QPointer<MainWindow>& window : windows)
    delete window.data();
  slowFolder().clear();
  outsideProbe().clear();
  qunsetenv("QUILLMERE_WALK_THREADS");
  qunsetenv("QUILLMERE_RATING_THREADS");
  m_calls.reset();
}

MainWindow* RunProgressTest::openWindow() {
  auto* window = new MainWindow(std::make_unique<RecordingPresenter>(m_log));
  window->show();
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window))
    qWarning("the window did not become active");
  return window;
}

ContentView* RunProgressTest::openMatchedWindow(const TempTree& tree) {
  ContentView* view = openWindow()->contentView();
  chooseFolders(view, tree);
  QTest::mouseClick(matchButton(view), Qt::LeftButton);
  if (!waitForRun(view))
    qWarning("the match did not end");
  return view;
}

void RunProgressTest::aQuickMatchShowsNoProgress() {
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  makeLibrary(tree, 20, 4);
  ContentView* view = openWindow()->contentView();
  const ShowCounter shown(view->matchProgress());
  chooseFolders(view, tree);
  QTest::mouseClick(matchButton(view), Qt::LeftButton);
  QVERIFY(waitForRun(view));
  QCOMPARE(view->workspace().matchedCount(), 20);
  // Beyond the moment at which a slow run's display would have shown.
  QTest::qWait(RunController::kProgressDelayMs + 100);
  QCOMPARE(shown.shows, 0);
  QVERIFY(controlsAreActive(view));
}

// Until its progress is due, a run only holds input back: no control is dimmed
// and no glyph greyed, so a run that ends within the delay leaves no flash.
void RunProgressTest::aRunChangesNothingOnScreenUntilItsProgressShows() {
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  makeLibrary(tree, 400, 60, true);
  ContentView* view = openMatchedWindow(tree);
  slowFolder() = tree.path("RAW");
  for (QAbstractButton* start : {static_cast<QAbstractButton*>(matchButton(view)),
                                 static_cast<QAbstractButton*>(applyButton(view))}) {
    const QImage before = view->window()->grab().toImage();
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(view->runs().isRunning());
    int grabs = 0;
    // Grabbing runs no timer, so a grab begun before the progress shows sees
    // the window as it is before.
    while (view->runs().phase() == RunController::Phase::quiet) {
      QVERIFY(view->window()->grab().toImage() == before);
      ++grabs;
      QTest::qWait(40);
    }
    QVERIFY(grabs > 0);
    QCOMPARE(view->runs().phase(), RunController::Phase::shown);
    QVERIFY2(view->window()->grab().toImage() != before, "the progress shows, controls inactive");
    view->runs().stop();
    QVERIFY(waitForRun(view));
  }
  QCOMPARE(m_log->results.size(), 1U);
}

void RunProgressTest::aSlowMatchShowsProgressAndStopLeavesTheWindowAsItWas() {
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  makeLibrary(tree, 60, 60);
  ContentView* view = openMatchedWindow(tree);
  QCOMPARE(view->workspace().matchedCount(), 60);
  // A match run to its end would now find one select fewer.
  tree.file("RAW/shoot1/IMG_1000.NEF");
  const Workspace before = view->workspace();
  slowFolder() = tree.path("RAW");

  QTest::mouseClick(matchButton(view), Qt::LeftButton);
  QVERIFY(view->runs().isRunning());
  // Before the progress shows, input is held back.
  dropPath(dropArea(view, "Selects"), qPath(tree, "RAW"));
  QTest::mouseClick(starButton(view, 3), Qt::LeftButton);
  QVERIFY(view->workspace() == before);

  RunProgressView* progress = view->matchProgress();
  QTRY_VERIFY(isShown(progress, view));
  QVERIFY(view->runs().isRunning());
  QVERIFY(!controlsAreActive(view));
  QVERIFY(!starButton(view, 3)->isEnabled());
  QVERIFY(!applyButton(view)->isEnabled());
  QCOMPARE(view->window()->cursor().shape(), Qt::BusyCursor);
  dropPath(dropArea(view, "Selects"), qPath(tree, "RAW"));
  QVERIFY(view->workspace() == before);
  QVERIFY(QRegularExpression("^Looking through [0-9,]+ files\u2026$").match(progress->text()).hasMatch());
  QCOMPARE(progress->bar()->maximum(), 0);
  QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(progress->bar());
  QVERIFY(bar != nullptr);
  QCOMPARE(bar->role(), QAccessible::ProgressBar);
  QCOMPARE(bar->text(QAccessible::Name), progress->text());

  QTest::mouseClick(progress->stopButton(), Qt::LeftButton);
  QVERIFY(waitForRun(view));
  QVERIFY(view->workspace() == before);
  QCOMPARE(stat(view, "Matched")->value(), 60);
  QVERIFY(!isShown(progress, view));
  QVERIFY(controlsAreActive(view));
  QCOMPARE(view->window()->cursor().shape(), Qt::ArrowCursor);
}

void RunProgressTest::escapeStopsARun() {
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  makeLibrary(tree, 60, 60);
  slowFolder() = tree.path("RAW");
  ContentView* view = openWindow()->contentView();
  chooseFolders(view, tree);
  QTest::mouseClick(matchButton(view), Qt::LeftButton);
  QTRY_VERIFY(isShown(view->matchProgress(), view));
  QTest::keyClick(view->window(), Qt::Key_Escape);
  QVERIFY(waitForRun(view));
  QVERIFY(!view->workspace().hasMatched());
  QVERIFY(!stat(view, "Matched")->isVisibleTo(view));
}

// The focused control turns inactive during a run; the focus neither wanders
// down the column nor vanishes: it goes to Stop once that shows, and back to
// where it was when the run ends.
void RunProgressTest::aRunStartedFromTheKeyboardHandsTheFocusToStopAndBack() {
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  makeLibrary(tree, 60, 60);
  slowFolder() = tree.path("RAW");
  ContentView* view = openWindow()->contentView();
  chooseFolders(view, tree);
  matchButton(view)->setFocus(Qt::TabFocusReason);
  QTest::keyClick(matchButton(view), Qt::Key_Space);
  QVERIFY(view->runs().isRunning());
  QAbstractButton* stop = view->matchProgress()->stopButton();
  QTRY_COMPARE(QApplication::focusWidget(), stop);
  QAccessibleInterface* stopNode = QAccessible::queryAccessibleInterface(stop);
  QVERIFY(stopNode != nullptr);
  QCOMPARE(stopNode->role(), QAccessible::Button);
  QCOMPARE(stopNode->text(QAccessible::Name), QString("Stop"));
  QVERIFY(stopNode->state().focused);
  // A screen reader hears the inactive controls as unavailable, not gone.
  for (QWidget* control : QList<QWidget*>{dropArea(view, "Selects"), dropArea(view, "RAW library"),
                                          matchButton(view)}) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
    QVERIFY(node != nullptr);
    QVERIFY(node->state().disabled);
    QVERIFY(!node->state().invisible);
  }

  QTest::keyClick(stop, Qt::Key_Space);
  QVERIFY(waitForRun(view));
  QVERIFY(!view->workspace().hasMatched());
  QCOMPARE(QApplication::focusWidget(), matchButton(view));
}

void RunProgressTest::aStoppedRatingRunReportsWhatWasLeftAndTheNextRunDoesTheRest() {
  constexpr int kCount = 400;
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  makeLibrary(tree, kCount, 3, true);
  ContentView* view = openMatchedWindow(tree);
  QTest::mouseClick(starButton(view, 4), Qt::LeftButton);
  slowFolder() = tree.path("RAW");

  QTest::mouseClick(applyButton(view), Qt::LeftButton);
  QCOMPARE(m_log->confirmations.size(), 1U);
  QVERIFY(view->runs().isRunning());

  RunProgressView* progress = view->ratingProgress();
  QTRY_VERIFY(isShown(progress, view));
  QVERIFY(!starButton(view, 5)->isEnabled());
  QVERIFY(!applyButton(view)->isEnabled());
  QVERIFY(!controlsAreActive(view));
  QVERIFY2(!isShown(applyButton(view), view), "the progress display takes the Apply button's place");
  QVERIFY(QRegularExpression("^Rating [0-9,]+ of 400\u2026$").match(progress->text()).hasMatch());
  QVERIFY(progress->bar()->maximum() > 0);
  QCOMPARE(QAccessible::queryAccessibleInterface(progress->bar())->role(),
           QAccessible::ProgressBar);

  QTest::mouseClick(progress->stopButton(), Qt::LeftButton);
  QVERIFY(waitForRun(view));
  QCOMPARE(m_log->results.size(), 1U);
  const auto summary = kStoppedSummary.match(m_log->results[0].message);
  QVERIFY2(summary.hasMatch(), qPrintable(m_log->results[0].message));
  const int rated = summary.captured(1).toInt();
  QCOMPARE(rated + summary.captured(2).toInt(), kCount);
  QVERIFY(rated > 0 && rated < kCount);
  const SidecarCount afterStop = sidecarsUnder(tree.path("RAW"), 4);
  QCOMPARE(afterStop.rated, rated);
  QCOMPARE(afterStop.old, kCount - rated);
  QCOMPARE(afterStop.other, 0);
  QCOMPARE(afterStop.temporaries, 0);
  QVERIFY(isShown(applyButton(view), view));
  QVERIFY(!isShown(progress, view));

  slowFolder().clear();
  QTest::mouseClick(applyButton(view), Qt::LeftButton);
  QVERIFY(waitForRun(view));
  QCOMPARE(m_log->results.size(), 2U);
  QCOMPARE(m_log->results[1].message, QString("%1 rated. %2 already rated this high or higher.")
                                          .arg(kCount - rated)
                                          .arg(rated));
  QCOMPARE(sidecarsUnder(tree.path("RAW"), 4).rated, kCount);
}

void RunProgressTest::closingDuringARunWaitsForTheBatchInFlight() {
  constexpr int kCount = 400;
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  makeLibrary(tree, kCount, 3, true);
  ContentView* view = openMatchedWindow(tree);
  QTest::mouseClick(starButton(view, 3), Qt::LeftButton);
  slowFolder() = tree.path("RAW");
  QTest::mouseClick(applyButton(view), Qt::LeftButton);
  QTRY_VERIFY(isShown(view->ratingProgress(), view));

  const QPointer<QWidget> window = view->window();
  QVERIFY2(!window->close(), "the window waits for the batch in flight");
  QVERIFY(window->isVisible());
  QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 30000);
  QVERIFY2(m_log->results.empty(), "a window that closes shows no result");
  const SidecarCount left = sidecarsUnder(tree.path("RAW"), 3);
  QVERIFY(left.rated > 0 && left.rated < kCount);
  QCOMPARE(left.rated + left.old, kCount);
  QCOMPARE(left.other, 0);
  QCOMPARE(left.temporaries, 0);
}

void RunProgressTest::quitClosesEachWindowOnceItsRunHasStopped() {
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  makeLibrary(tree, 60, 60);
  const QPointer<MainWindow> idle = openWindow();
  const QPointer<MainWindow> busy = openWindow();
  slowFolder() = tree.path("RAW");
  chooseFolders(busy->contentView(), tree);
  QTest::mouseClick(matchButton(busy->contentView()), Qt::LeftButton);
  QVERIFY(busy->contentView()->runs().isRunning());

  QAction* quit = menuAction(*busy, "Quit");
  QVERIFY(quit != nullptr);
  quit->trigger();
  QTRY_VERIFY(idle.isNull());
  QTRY_VERIFY_WITH_TIMEOUT(busy.isNull(), 30000);
}

void RunProgressTest::aSecondWindowWorksWhileTheFirstRuns() {
  const TempTree slow(testing_support::memoryBackedTempDirectory());
  const TempTree quick(testing_support::memoryBackedTempDirectory());
  makeLibrary(slow, 60, 60);
  makeLibrary(quick, 5, 1);
  slowFolder() = slow.path("RAW");
  ContentView* first = openWindow()->contentView();
  chooseFolders(first, slow);
  QTest::mouseClick(matchButton(first), Qt::LeftButton);
  QVERIFY(first->runs().isRunning());

  ContentView* second = openWindow()->contentView();
  chooseFolders(second, quick);
  QVERIFY(controlsAreActive(second));
  QTest::mouseClick(matchButton(second), Qt::LeftButton);
  QVERIFY(waitForRun(second));
  QCOMPARE(second->workspace().matchedCount(), 5);
  QVERIFY(first->runs().isRunning());
  first->runs().stop();
  QVERIFY(waitForRun(first));
  QVERIFY(!first->workspace().hasMatched());
}

// The run's thread is confined to the two folders: what it tries to create
// outside them is refused by the kernel, while the sidecars are written and
// the window's own thread stays free.
void RunProgressTest::aRatingRunIsConfinedToItsFoldersAndTheWindowIsNot() {
  if (landlockSupport().abi == 0) {
    if (testing_support::runningInCI())
      QFAIL("the kernel has no Landlock (the test command provides it, so CI must have it)");
    QSKIP("the kernel has no Landlock");
  }
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  makeLibrary(tree, 6, 2);
  tree.folder("outside");
  ContentView* view = openMatchedWindow(tree);
  QTest::mouseClick(starButton(view, 4), Qt::LeftButton);
  systemCalls().open = probingOpen;
  outsideProbe() = tree.path("outside/victim.xmp");
  g_outsideProbeAnswer = -1;

  QTest::mouseClick(applyButton(view), Qt::LeftButton);
  QVERIFY(waitForRun(view));
  QCOMPARE(m_log->results.size(), 1U);
  QCOMPARE(m_log->results[0].message, QString("6 rated. 0 already rated this high or higher."));
  QCOMPARE(g_outsideProbeAnswer.load(), EACCES);
  QVERIFY(!std::filesystem::exists(tree.path("outside/victim.xmp")));

  outsideProbe().clear();
  const int fd = ::open(tree.path("outside/window.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC,
                        0644);
  QVERIFY2(fd >= 0, "the window's thread was confined too");
  ::close(fd);
}

QTEST_MAIN(RunProgressTest)
#include "run_progress_test.moc"
