// Stops `quillmere-cli rate` with SIGINT and SIGTERM while its first batch is
// staged and held before its flush: the batch is finished, nothing after it is
// touched, the summary says what was left, and the exit status names the signal.

#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/golden_sidecar.h"
#include "support/temp_tree.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace quillmere {
namespace {

using testing_support::ChildOptions;
using testing_support::fileContents;
using testing_support::goldenNewSidecar;
using testing_support::runCli;
using testing_support::spawnProgram;
using testing_support::TempTree;
using testing_support::waitForExit;
namespace fs = std::filesystem;

constexpr int kRawCount = 1500;

bool isTemporary(const fs::path& path) {
  const std::string name = path.filename().string();
  return name.starts_with('.') && name.ends_with(".tmp");
}

// Waits until the run has staged its first temporaries, which it does just
// before the flush that the hold keeps waiting.
bool waitForStagedFiles(const std::string& folder) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < giveUp) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (isTemporary(entry.path()))
        return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

struct Case {
  int signal;
  int exitStatus;
};

class StopSignalsTest : public testing::TestWithParam<Case> {};

TEST_P(StopSignalsTest, ASignalFinishesTheBatchInFlightAndReportsWhatWasLeft) {
  const TempTree tree(testing_support::memoryBackedTempDirectory());
  tree.folder("selects");
  tree.folder("raw");
  for (int i = 0; i < kRawCount; ++i) {
    const std::string name = "IMG_" + std::to_string(1000 + i);
    tree.file("selects/" + name + ".jpg");
    tree.file("raw/" + name + ".CR2");
  }
  const std::string hold = tree.path("hold");
  tree.file("hold");
  const char* asanOptions = std::getenv("ASAN_OPTIONS");
  ChildOptions options;
  options.stdoutPath = tree.path("stdout.txt");
  options.stderrPath = tree.path("stderr.txt");
  options.environment = {
      std::string("LD_PRELOAD=") + QUILLMERE_SYNCFS_HOLD_PRELOAD,
      "QUILLMERE_TEST_SYNCFS_HOLD=" + hold,
      // The held flush is preloaded ahead of a sanitized build's runtime.
      std::string("ASAN_OPTIONS=") + (asanOptions != nullptr ? asanOptions : "") +
          ":verify_asan_link_order=0",
  };
  const pid_t pid = spawnProgram(QUILLMERE_CLI_PATH,
                                 {"rate", "--rating", "3", tree.path("selects"), tree.path("raw")},
                                 options);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(waitForStagedFiles(tree.path("raw"))) << fileContents(options.stderrPath);
  ASSERT_EQ(::kill(pid, GetParam().signal), 0);
  // The signal is taken by a thread that does nothing else; give it a moment
  // before the held flush goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fs::remove(hold);
  EXPECT_EQ(waitForExit(pid), GetParam().exitStatus) << fileContents(options.stderrPath);

  int rated = 0;
  for (const auto& entry : fs::directory_iterator(tree.path("raw"))) {
    EXPECT_FALSE(isTemporary(entry.path())) << entry.path();
    if (entry.path().extension() != ".xmp")
      continue;
    ++rated;
    EXPECT_EQ(fileContents(entry.path().string()), goldenNewSidecar(3)) << entry.path();
  }
  EXPECT_GT(rated, 0);
  EXPECT_LT(rated, kRawCount);
  EXPECT_EQ(fileContents(options.stdoutPath),
            std::to_string(rated) + " rated. 0 already rated this high or higher.\n" +
                std::to_string(kRawCount - rated) + " not rated: the run was stopped.\n");

  // A run that is let be does the rest.
  const auto again = runCli(tree, tree.root(), "rate --rating 3 selects raw");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, std::to_string(kRawCount - rated) + " rated. " + std::to_string(rated) +
                           " already rated this high or higher.\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsTest,
                         testing::Values(Case{SIGINT, 130}, Case{SIGTERM, 143}),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.signal == SIGINT ? "Interrupt" : "Terminate";
                         });

} // namespace
} // namespace quillmere
