#include "core/platform/directory_listing.h"
#include "core/platform/file_error.h"
#include "core/platform/progress_throttle.h"
#include "support/child_process.h"
#include "support/scoped_system_calls.h"
#include "support/temp_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;
using testing_support::ScopedSystemCalls;
using testing_support::TempTree;

std::vector<std::string> listed(const std::string& folder) {
  std::vector<std::string> names;
  const auto result = listFolder(folder, [&](std::string_view name) { names.emplace_back(name); });
  EXPECT_TRUE(result.has_value());
  return names;
}

// What one walking thread was given: its entries, and whether the entries of
// each folder came in a row (a folder, once left, never came back).
struct ThreadLog {
  std::vector<std::string> paths;
  std::string folder;
  std::set<std::string> leftFolders;
  bool foldersInARow = true;
};

// The entries of a walk on \p threads threads (the calling thread's walkTree for 0).
std::vector<std::string> walked(const std::string& root, unsigned threads = 0) {
  std::vector<ThreadLog> logs(std::max(threads, 1u));
  std::vector<TreeEntryVisitor> visitors;
  for (ThreadLog& log : logs) {
    visitors.emplace_back([&log](std::string_view folderPath, std::string_view name) {
      if (folderPath != log.folder) {
        log.leftFolders.insert(log.folder);
        log.foldersInARow = log.foldersInARow && !log.leftFolders.contains(std::string(folderPath));
        log.folder = folderPath;
      }
      log.paths.push_back(std::string(folderPath) + std::string(name));
    });
  }
  if (threads == 0)
    walkTree(root, visitors.front());
  else
    walkTreeInParallel(root, visitors);
  std::vector<std::string> paths;
  for (const ThreadLog& log : logs) {
    EXPECT_TRUE(log.foldersInARow) << "a thread was given a folder's entries in pieces";
    paths.insert(paths.end(), log.paths.begin(), log.paths.end());
  }
  return paths;
}

TEST(DirectoryListingTest, ListsOneLevelWithoutHiddenEntries) {
  TempTree tree;
  tree.files({"a.jpg", ".hidden.jpg", "sub/b.jpg", "\xFF\xFE.jpg"});
  EXPECT_THAT(listed(tree.root()), UnorderedElementsAre("a.jpg", "sub", "\xFF\xFE.jpg"));
}

TEST(DirectoryListingTest, FailsWhenTheFolderCannotBeListed) {
  TempTree tree;
  tree.file("file.jpg");
  const auto ignore = [](std::string_view) {};
  // The system's errors, in std::generic_category like every other in the core.
  EXPECT_EQ(listFolder(tree.path("missing"), ignore).error(), posixError(ENOENT));
  EXPECT_EQ(listFolder(tree.path("file.jpg"), ignore).error(), posixError(ENOTDIR));
}

// Every walk case at each number of threads; 0 is walkTree on the calling thread.
class TreeWalkTest : public testing::TestWithParam<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Threads, TreeWalkTest, testing::Values(0u, 1u, 2u, 16u),
                         [](const auto& instance) {
                           return "threads" + std::to_string(instance.param);
                         });

TEST_P(TreeWalkTest, WalksEveryDepthButNoHiddenFolder) {
  TempTree tree;
  tree.files({"2024/01/shoot/IMG_1.CR3", "top.NEF", ".trash/IMG_4.CR2", "2024/.cache/x.dng"});
  const std::string r = tree.root() + "/";
  EXPECT_THAT(walked(tree.root(), GetParam()),
              UnorderedElementsAre(r + "2024", r + "2024/01", r + "2024/01/shoot",
                                   r + "2024/01/shoot/IMG_1.CR3", r + "top.NEF"));
}

TEST_P(TreeWalkTest, ReportsLinksByNameWithoutFollowingThem) {
  TempTree tree;
  tree.files({"lib/a.CR2", "outside/b.CR2"});
  tree.link("..", "lib/loop");
  tree.link(tree.path("outside"), "lib/elsewhere.dng");
  tree.link(tree.path("nowhere"), "lib/dangling.CR2");
  const std::string r = tree.path("lib") + "/";
  EXPECT_THAT(
      walked(tree.path("lib"), GetParam()),
      UnorderedElementsAre(r + "a.CR2", r + "loop", r + "elsewhere.dng", r + "dangling.CR2"));
}

// Every level of the walk holds its folder open; a tree deeper than the
// descriptor limit must still be walked to the bottom.
TEST_P(TreeWalkTest, WalksTreesDeeperThanTheDescriptorLimit) {
  TempTree tree;
  std::string deepest;
  for (int level = 0; level < 64; ++level)
    deepest += "d/";
  tree.file(deepest + "IMG_1.CR2");

  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  rlimit lowered = original;
  lowered.rlim_cur = 24;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const auto paths = walked(tree.root(), GetParam());
  ::setrlimit(RLIMIT_NOFILE, &original);

  EXPECT_EQ(paths.size(), 65u);
  EXPECT_THAT(paths, testing::Contains(tree.path(deepest + "IMG_1.CR2")));
}

TEST_P(TreeWalkTest, AMissingRootYieldsNothing) {
  TempTree tree;
  EXPECT_THAT(walked(tree.path("missing"), GetParam()), IsEmpty());
}

TEST_P(TreeWalkTest, PassesOverFoldersThatCannotBeRead) {
  TempTree tree;
  tree.files({"open/a.CR2", "closed/b.CR2"});
  std::filesystem::permissions(tree.path("closed"), std::filesystem::perms::none);
  const std::string r = tree.root() + "/";
  const auto passesOverClosed = UnorderedElementsAre(r + "open", r + "open/a.CR2", r + "closed");
  if (testing_support::canRunUnprivileged()) {
    // Permissions do not bind the superuser: the walk runs as nobody.
    std::filesystem::permissions(tree.root(), std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
    const auto held = testing_support::holdsAsUser(testing_support::kNobody, [&] {
      return testing::Matches(passesOverClosed)(walked(tree.root(), GetParam()));
    });
    if (!held)
      GTEST_SKIP() << "cannot run a child as nobody here";
    EXPECT_TRUE(*held);
  } else {
    EXPECT_THAT(walked(tree.root(), GetParam()), passesOverClosed);
  }
  std::filesystem::permissions(tree.path("closed"), std::filesystem::perms::owner_all);
}

// Many folders waiting at once and a single descriptor left: the folder held
// open for its subfolders is let go, and threads wait for each other instead
// of passing folders over.
TEST_P(TreeWalkTest, WalksAWideTreeWithFewDescriptorsLeft) {
  TempTree tree;
  std::vector<std::string> expected;
  for (int branch = 0; branch < 16; ++branch) {
    std::string folder = std::to_string(branch);
    expected.push_back(tree.path(folder));
    for (int level = 0; level < 6; ++level) {
      tree.file(folder + "/IMG_" + std::to_string(level) + ".CR2");
      expected.push_back(tree.path(folder + "/IMG_" + std::to_string(level) + ".CR2"));
      folder += "/d";
      expected.push_back(tree.path(folder));
    }
    tree.folder(folder);
  }

  // A limit under which the walk may hold folders open for their subfolders,
  // all of it taken but one descriptor.
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  rlimit lowered = original;
  lowered.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> taken;
  for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO))
    taken.push_back(fd);
  ASSERT_FALSE(taken.empty());
  ::close(taken.back());
  taken.pop_back();
  const auto paths = walked(tree.root(), GetParam());
  for (const int fd : taken)
    ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &original);

  EXPECT_THAT(paths, UnorderedElementsAreArray(expected));
}

TEST(ParallelWalkTest, FindsWhatTheCallingThreadAloneFindsAtEveryThreadCount) {
  TempTree tree;
  for (int year = 0; year < 6; ++year)
    for (int month = 0; month < 6; ++month)
      for (int picture = 0; picture < 5; ++picture)
        tree.file(std::to_string(year) + "/" + std::to_string(month) + "/IMG_" +
                  std::to_string(picture) + ".NEF");
  auto alone = walked(tree.root());
  std::ranges::sort(alone);
  ASSERT_EQ(alone.size(), 6u + 36u + 180u);
  for (const unsigned threads : {1u, 2u, 3u, 16u, 64u}) {
    auto together = walked(tree.root(), threads);
    std::ranges::sort(together);
    EXPECT_EQ(together, alone) << threads << " threads";
  }
}

struct ThreadSettingCase {
  const char* setting;
  unsigned threads; // 0: the default
};

class WalkThreadCountTest : public testing::TestWithParam<ThreadSettingCase> {};

TEST_P(WalkThreadCountTest, TakesTheSettingOnlyWhenItIsAWholeNumberInRange) {
  ::unsetenv("QUILLMERE_WALK_THREADS");
  const unsigned byDefault = walkThreadCount();
  ::setenv("QUILLMERE_WALK_THREADS", GetParam().setting, 1);
  const unsigned taken = walkThreadCount();
  ::unsetenv("QUILLMERE_WALK_THREADS");
  EXPECT_EQ(taken, GetParam().threads == 0 ? byDefault : GetParam().threads);
}

INSTANTIATE_TEST_SUITE_P(Settings, WalkThreadCountTest,
                         testing::Values(ThreadSettingCase{"1", 1}, ThreadSettingCase{"2", 2},
                                         ThreadSettingCase{"64", kMaxWalkThreads},
                                         ThreadSettingCase{"0", 0}, ThreadSettingCase{"65", 0},
                                         ThreadSettingCase{"", 0}, ThreadSettingCase{"8x", 0},
                                         ThreadSettingCase{"-4", 0}, ThreadSettingCase{" 8", 0},
                                         ThreadSettingCase{"many", 0}));

// Three folders of two RAW files each under the root: 9 entries, 4 folders.
void threeShoots(const TempTree& tree) {
  tree.files({"a/1.CR2", "a/2.CR2", "b/3.CR2", "b/4.CR2", "c/5.CR2", "c/6.CR2"});
}

// A controlled walk on \p threads threads (the calling thread's walkTree for
// 0), with \p visit called by one thread at a time.
WalkOutcome walkControlled(const std::string& root, unsigned threads,
                           const TreeEntryVisitor& visit, const WalkControl& control) {
  if (threads == 0)
    return walkTree(root, visit, control);
  std::mutex visiting;
  const std::vector<TreeEntryVisitor> visitors(
      threads, [&](std::string_view folderPath, std::string_view name) {
        const std::lock_guard lock(visiting);
        visit(folderPath, name);
      });
  return walkTreeInParallel(root, visitors, control);
}

class WalkControlTest : public testing::TestWithParam<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Threads, WalkControlTest, testing::Values(0u, 16u),
                         [](const auto& instance) {
                           return "threads" + std::to_string(instance.param);
                         });

TEST_P(WalkControlTest, WithoutAStopTheWalkFinishesAndReportsTheWholeTree) {
  TempTree tree;
  threeShoots(tree);
  std::vector<std::string> paths;
  std::vector<WalkProgress> reports;
  const std::stop_source neverStopped;
  const WalkOutcome outcome = walkControlled(
      tree.root(), GetParam(),
      [&](std::string_view folderPath, std::string_view name) {
        paths.push_back(std::string(folderPath) + std::string(name));
      },
      WalkControl{neverStopped.get_token(),
                  [&](const WalkProgress& progress) { reports.push_back(progress); }});
  EXPECT_EQ(outcome, WalkOutcome::Finished);
  EXPECT_THAT(paths, testing::UnorderedElementsAreArray(walked(tree.root())));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (WalkProgress{.folders = 4, .entries = 9}));
  EXPECT_TRUE(std::ranges::is_sorted(reports, {}, &WalkProgress::entries));
  EXPECT_TRUE(std::ranges::is_sorted(reports, {}, &WalkProgress::folders));
}

TEST_P(WalkControlTest, AStopEndsTheWalkBeforeTheNextFolder) {
  TempTree tree;
  threeShoots(tree);
  std::stop_source stop;
  std::vector<std::string> names;
  bool reportedAfterStop = false;
  const WalkOutcome outcome = walkControlled(
      tree.root(), GetParam(),
      [&](std::string_view, std::string_view name) {
        names.emplace_back(name);
        stop.request_stop();
      },
      WalkControl{stop.get_token(), [&](const WalkProgress&) { reportedAfterStop = true; }});
  EXPECT_EQ(outcome, WalkOutcome::Stopped);
  // The root's entries came in one read; no folder below it was read.
  EXPECT_THAT(names, UnorderedElementsAre("a", "b", "c"));
  EXPECT_FALSE(reportedAfterStop) << "a stopped walk does not report its partial figures as final";
}

TEST_P(WalkControlTest, AStopRequestedBeforehandReadsNothing) {
  TempTree tree;
  threeShoots(tree);
  std::stop_source stop;
  stop.request_stop();
  int visited = 0;
  EXPECT_EQ(walkControlled(
                tree.root(), GetParam(), [&](std::string_view, std::string_view) { ++visited; },
                WalkControl{stop.get_token(), {}}),
            WalkOutcome::Stopped);
  EXPECT_EQ(visited, 0);
}

// Every folder read waits, as on a network share: the caller hears of the walk
// while it goes on, but no more often than the interval allows.
TEST_P(WalkControlTest, ReportsWhileASlowWalkGoesOnAtABoundedRate) {
  TempTree tree;
  for (int i = 0; i < 12; ++i)
    tree.file("shoot" + std::to_string(i) + "/IMG.CR2");
  ScopedSystemCalls calls;
  calls->readDirectory = [](int fd, void* buffer, std::size_t size) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ::getdents64(fd, buffer, size);
  };
  std::vector<WalkProgress> reports;
  const auto started = std::chrono::steady_clock::now();
  const WalkOutcome outcome = walkControlled(
      tree.root(), GetParam(), [](std::string_view, std::string_view) {},
      WalkControl{{}, [&](const WalkProgress& progress) { reports.push_back(progress); }});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(outcome, WalkOutcome::Finished);
  ASSERT_GE(reports.size(), 2U) << "some report comes before the end";
  EXPECT_LT(reports.front().folders, 13U);
  EXPECT_EQ(reports.back(), (WalkProgress{.folders = 13, .entries = 24}));
  // One at the start, one at most per interval, one at the end.
  EXPECT_LE(reports.size(), static_cast<std::size_t>(took / kProgressInterval) + 2);
}

} // namespace
} // namespace quillmere
