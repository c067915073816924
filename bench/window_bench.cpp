// Drives the real ContentView on the offscreen platform over folders of 1,000
// to 100,000 matched files and prints, as medians over several runs, how long
// the window takes from a click to a painted window, and how much memory the
// matched window holds above the empty one:
//   window_bench [--runs N] [SIZE...]        (default: 5 runs of 1000 10000 100000)
// The folders are made under TMPDIR; a memory file system (TMPDIR=/dev/shm)
// keeps the rating run's disk work out of the figures.

#include "core/matching/match_selects.h"
#include "core/platform/file_url.h"
#include "gui/window/content_view.h"
#include "gui/window/dialog_presenter.h"
#include "window_driver.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace quillmere;
using namespace quillmere::testing;
using Clock = std::chrono::steady_clock;

constexpr int kRawsPerFolder = 1000;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double processCpuMilliseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall time is what a person waits; on a shared machine the processor time
// of the process tells how much of it was the window's own work.
struct Stopwatch {
  Clock::time_point wall = Clock::now();
  double cpu = processCpuMilliseconds();
  [[nodiscard]] double wallMilliseconds() const { return millisecondsSince(wall); }
  [[nodiscard]] double cpuMilliseconds() const { return processCpuMilliseconds() - cpu; }
};

// Selects IMG_000000.jpg ... each with its RAW in a day folder, and one select
// in a hundred without a RAW, so that both lists are shown.
struct Fixture {
  QTemporaryDir dir;
  int matched = 0;
  int notFound = 0;

  [[nodiscard]] QString selects() const { return dir.filePath("Selects"); }
  [[nodiscard]] QString raws() const { return dir.filePath("RAW"); }
};

void createEmpty(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  ::close(fd);
}

void makeFixture(Fixture& fixture, int matched) {
  namespace fs = std::filesystem;
  fixture.matched = matched;
  fixture.notFound = std::max(1, matched / 100);
  const std::string selects = fixture.selects().toStdString();
  const std::string raws = fixture.raws().toStdString();
  fs::create_directories(selects);
  char name[64];
  for (int index = 0; index < matched; ++index) {
    const std::string day = raws + "/day_" + std::to_string(index / kRawsPerFolder);
    if (index % kRawsPerFolder == 0)
      fs::create_directories(day);
    std::snprintf(name, sizeof name, "IMG_%06d", index);
    createEmpty(selects + "/" + name + ".jpg");
    createEmpty(day + "/" + name + ".CR2");
  }
  for (int index = 0; index < fixture.notFound; ++index) {
    std::snprintf(name, sizeof name, "DSC_%06d-Edit.jpg", index);
    createEmpty(selects + "/" + name);
  }
}

// Answers the confirmation with Apply and notes when the result arrives.
class TimingPresenter final : public DialogPresenter {
public:
  explicit TimingPresenter(Stopwatch* resultShown) : m_resultShown(resultShown) {}
  bool confirmApply(QWidget*, const QString&, const QString&) override { return true; }
  void showResult(QWidget*, const QString&, const QString&) override {
    *m_resultShown = Stopwatch();
  }

private:
  Stopwatch* m_resultShown;
};

// Lets the window handle what the click left queued (layout, the window's
// growth), then paints all of it.
void settle(QWidget& window) {
  QApplication::processEvents();
  QApplication::processEvents();
  window.repaint();
}

// Heap in use, counting blocks glibc maps on their own.
double heapMegabytes() {
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// Wall and processor milliseconds of one step.
struct Timing {
  double wall = 0;
  double cpu = 0;
};

Timing stop(const Stopwatch& watch) {
  return {watch.wallMilliseconds(), watch.cpuMilliseconds()};
}

struct Sample {
  Timing matchPainted;
  Timing matchAlone;
  Timing firstStar;
  Timing secondStar;
  Timing resultPainted;
  Timing applyPainted;
  double heap = 0;
};

Sample runOnce(const Fixture& fixture) {
  Sample sample;
  Stopwatch resultShown;
  ContentView view(std::make_unique<TimingPresenter>(&resultShown));
  view.resize(view.sizeHint());
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) {
    std::fputs("the window was never shown\n", stderr);
    std::exit(1);
  }
  settle(view);
  ::malloc_trim(0);
  const double emptyHeap = heapMegabytes();

  dropPath(dropArea(&view, "Selects"), fixture.selects());
  dropPath(dropArea(&view, "RAW library"), fixture.raws());
  settle(view);

  Stopwatch watch;
  QTest::mouseClick(matchButton(&view), Qt::LeftButton);
  testing::waitForRun(&view);
  settle(view);
  sample.matchPainted = stop(watch);
  if (testing::stat(&view, "Matched")->value() != fixture.matched ||
      testing::stat(&view, "Not found")->value() != fixture.notFound) {
    std::fputs("the window did not match the fixture\n", stderr);
    std::exit(1);
  }
  sample.heap = heapMegabytes() - emptyHeap;

  // The peer: the same match without a window.
  watch = Stopwatch();
  {
    const MatchResult result = matchSelects(*FileURL::fromPath(fixture.selects().toStdString()),
                                            *FileURL::fromPath(fixture.raws().toStdString()));
    sample.matchAlone = stop(watch);
  }

  watch = Stopwatch();
  QTest::mouseClick(starButton(&view, 2), Qt::LeftButton);
  settle(view);
  sample.firstStar = stop(watch);
  watch = Stopwatch();
  QTest::mouseClick(starButton(&view, 3), Qt::LeftButton);
  settle(view);
  sample.secondStar = stop(watch);

  watch = Stopwatch();
  QTest::mouseClick(applyButton(&view), Qt::LeftButton);
  testing::waitForRun(&view);
  settle(view);
  sample.applyPainted = stop(watch);
  sample.resultPainted = stop(resultShown);
  return sample;
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// "wall (processor)" medians of one step.
std::string cell(const std::vector<Sample>& samples, Timing Sample::*step) {
  std::vector<double> wall;
  std::vector<double> cpu;
  for (const Sample& sample : samples) {
    const Timing& timing = sample.*step;
    wall.push_back(timing.wall);
    cpu.push_back(timing.cpu);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f (%.1f)", median(wall), median(cpu));
  return text;
}

// The window's share of Match → painted: the same difference, run by run.
std::string windowShare(const std::vector<Sample>& samples) {
  std::vector<double> wall;
  std::vector<double> cpu;
  for (const Sample& sample : samples) {
    wall.push_back(sample.matchPainted.wall - sample.matchAlone.wall);
    cpu.push_back(sample.matchPainted.cpu - sample.matchAlone.cpu);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.1f (%.1f)", median(wall), median(cpu));
  return text;
}

double medianHeap(const std::vector<Sample>& samples) {
  std::vector<double> values;
  for (const Sample& sample : samples)
    values.push_back(sample.heap);
  return median(values);
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  int runs = 5;
  std::vector<int> sizes;
  for (int index = 1; index < argc; ++index) {
    const std::string argument = argv[index];
    if (argument == "--runs" && index + 1 < argc)
      runs = std::max(1, std::atoi(argv[++index]));
    else if (std::atoi(argument.c_str()) > 0)
      sizes.push_back(std::atoi(argument.c_str()));
    else {
      std::fprintf(stderr, "usage: %s [--runs N] [SIZE...]\n", argv[0]);
      return 2;
    }
  }
  if (sizes.empty())
    sizes = {1000, 10000, 100000};

  std::printf("Medians of %d runs: wall milliseconds (processor milliseconds of the process); "
              "heap in MB above the empty window.\n\n",
              runs);
  std::printf("| matched files | Match → painted | match alone | window's share of Match | "
              "first star click → painted | second star click → painted | "
              "result alert → painted | Apply → painted (with the run) | heap |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const int size : sizes) {
    Fixture fixture;
    if (!fixture.dir.isValid()) {
      std::fputs("cannot make a temporary folder\n", stderr);
      return 1;
    }
    makeFixture(fixture, size);
    std::vector<Sample> samples;
    for (int run = 0; run < runs; ++run)
      samples.push_back(runOnce(fixture));
    std::printf(
        "| %d | %s | %s | %s | %s | %s | %s | %s | %.1f |\n", size,
        cell(samples, &Sample::matchPainted).c_str(), cell(samples, &Sample::matchAlone).c_str(),
        windowShare(samples).c_str(), cell(samples, &Sample::firstStar).c_str(),
        cell(samples, &Sample::secondStar).c_str(), cell(samples, &Sample::resultPainted).c_str(),
        cell(samples, &Sample::applyPainted).c_str(), medianHeap(samples));
    std::fflush(stdout);
  }
  return 0;
}
