// How long the window's event loop goes without running while the window
// matches a large library and rates many RAW files. A 10 ms timer ticks on
// the window's thread; every gap between two ticks longer than 10 ms is time
// in which the window could not have repainted or answered. The gaps of the
// same window standing idle are the peer.
//
//   event_loop_latency_bench LIBRARY RATING_FOLDER [RUNS]
//
// LIBRARY holds selects/ and raw/ (bench/generate_library.py); RATING_FOLDER
// is where the rating workload is made: 20,000 selects and RAW files over 40
// shoots, their sidecars removed before each run. Prints, per kind of run, the
// medians over RUNS runs (default 5) of the 99th percentile and of the longest
// gap while the run went, and of the gap in which its result was shown.
#include "gui/intake/drop_area_view.h"
#include "gui/window/content_view.h"
#include "gui/window/dialog_presenter.h"
#include "gui/window/run_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quillmere;
namespace fs = std::filesystem;

constexpr int kTickMs = 10;
constexpr int kRatingFiles = 20000;
constexpr int kRatingShoots = 40;

class ConfirmingPresenter final : public DialogPresenter {
public:
  bool confirmApply(QWidget*, const QString&, const QString&) override { return true; }
  void showResult(QWidget*, const QString&, const QString& message) override {
    lastResult = message;
  }
  QString lastResult;
};

void dropFolder(ContentView& view, const QString& title, const fs::path& folder) {
  for (DropAreaView* area : view.findChildren<DropAreaView*>()) {
    if (QString::fromStdString(area->state().title) != title)
      continue;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    const QPoint centre = area->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &enter);
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &drop);
  }
}

QAbstractButton* buttonStartingWith(const ContentView& view, const QString& text) {
  for (QAbstractButton* button : view.findChildren<QAbstractButton*>())
    if (button->text().startsWith(text))
      return button;
  return nullptr;
}

struct Gaps {
  std::vector<double> duringRun;
  double showingResult = 0;
};

// Ticks every 10 ms, running the event loop, until \p onTick(gap, elapsed),
// told each gap between ticks and the milliseconds since the first, says stop.
void tick(const std::function<bool(double gap, qint64 elapsed)>& onTick) {
  QElapsedTimer clock;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(kTickMs);
  qint64 last = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const double gap = static_cast<double>(now - last) / 1e6;
    last = now;
    if (onTick(gap, now / 1000000))
      QApplication::exit();
  });
  clock.start();
  ticker.start();
  QApplication::exec();
}

// The gaps from just before \p start until the run has ended.
Gaps measure(ContentView& view, const std::function<void()>& start) {
  Gaps gaps;
  bool sawRun = false;
  QTimer::singleShot(0, start);
  tick([&](double gap, qint64) {
    if (view.runs().isRunning()) {
      sawRun = true;
      gaps.duringRun.push_back(gap);
      return false;
    }
    if (!sawRun)
      return false;
    gaps.showingResult = gap;
    return true;
  });
  return gaps;
}

Gaps idle(int milliseconds) {
  Gaps gaps;
  tick([&](double gap, qint64 elapsed) {
    gaps.duringRun.push_back(gap);
    return elapsed >= milliseconds;
  });
  return gaps;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty())
    return 0;
  std::ranges::sort(values);
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[index];
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

void makeRatingWorkload(const fs::path& folder) {
  fs::create_directories(folder / "selects");
  for (int i = 0; i < kRatingFiles; ++i) {
    const std::string name = "IMG_" + std::to_string(100000 + i);
    const fs::path shoot = folder / "raw" / ("shoot" + std::to_string(i % kRatingShoots));
    fs::create_directories(shoot);
    std::ofstream(folder / "selects" / (name + ".jpg")).put('x');
    std::ofstream(shoot / (name + ".CR2")).put('x');
  }
}

void removeSidecars(const fs::path& folder) {
  std::vector<fs::path> sidecars;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".xmp")
      sidecars.push_back(entry.path());
  for (const auto& sidecar : sidecars)
    fs::remove(sidecar);
}

void report(const char* what, const std::vector<Gaps>& runs) {
  std::vector<double> p99;
  std::vector<double> worst;
  std::vector<double> result;
  std::size_t ticks = 0;
  for (const Gaps& run : runs) {
    p99.push_back(percentile(run.duringRun, 0.99));
    worst.push_back(percentile(run.duringRun, 1.0));
    result.push_back(run.showingResult);
    ticks += run.duringRun.size();
  }
  std::printf("%-34s p99 %6.1f ms, longest %6.1f ms, result shown in %7.1f ms "
              "(medians of %zu runs, %zu ticks)\n",
              what, median(p99), median(worst), median(result), runs.size(), ticks);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s LIBRARY RATING_FOLDER [RUNS]\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const fs::path library = fs::absolute(argv[1]);
  const fs::path ratingFolder = fs::absolute(argv[2]);
  const int runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 5;
  if (!fs::exists(ratingFolder / "raw"))
    makeRatingWorkload(ratingFolder);

  auto* presenter = new ConfirmingPresenter;
  ContentView view{std::unique_ptr<DialogPresenter>(presenter)};
  view.resize(view.sizeHint());
  view.show();

  std::vector<Gaps> idleRuns;
  for (int run = 0; run < runs; ++run)
    idleRuns.push_back(idle(2000));

  dropFolder(view, "Selects", library / "selects");
  dropFolder(view, "RAW library", library / "raw");
  std::vector<Gaps> matchRuns;
  for (int run = 0; run < runs; ++run)
    matchRuns.push_back(measure(view, [&] { buttonStartingWith(view, "Match")->click(); }));
  const auto matched = view.workspace().matchedCount();

  dropFolder(view, "Selects", ratingFolder / "selects");
  dropFolder(view, "RAW library", ratingFolder / "raw");
  buttonStartingWith(view, "Match")->click();
  while (view.runs().isRunning())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::vector<Gaps> ratingRuns;
  for (int run = 0; run < runs; ++run) {
    removeSidecars(ratingFolder / "raw");
    ratingRuns.push_back(measure(view, [&] { buttonStartingWith(view, "Apply")->click(); }));
  }

  report("idle window (peer)", idleRuns);
  report(("match, " + std::to_string(matched) + " selects matched").c_str(), matchRuns);
  const std::size_t rated = view.workspace().matchedRAWs().size();
  report(("rating run, " + std::to_string(rated) + " files").c_str(), ratingRuns);
  std::printf("last rating result: %s\n", presenter->lastResult.toUtf8().constData());
  return 0;
}
