#include "core/platform/directory_listing.h"
#include "core/platform/progress_throttle.h"
#include "support/child_process.h"
#include "support/scoped_system_calls.h"
#include "support/temp_tree.h"

#include <chrono>
#include <dirent.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing_support::ScopedSystemCalls;
using testing_support::TempTree;

std::vector<std::string> listed(const std::string& folder) {
  std::vector<std::string> names;
  const auto result = listFolder(folder, [&](std::string_view name) { names.emplace_back(name); });
  EXPECT_TRUE(result.has_value());
  return names;
}

std::vector<std::string> walked(const std::string& root) {
  std::vector<std::string> paths;
  walkTree(root, [&](std::string_view folderPath, std::string_view name) {
    paths.push_back(std::string(folderPath) + std::string(name));
  });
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
  EXPECT_FALSE(listFolder(tree.path("missing"), ignore).has_value());
  EXPECT_FALSE(listFolder(tree.path("file.jpg"), ignore).has_value());
}

TEST(DirectoryListingTest, WalksEveryDepthButNoHiddenFolder) {
  TempTree tree;
  tree.files({"2024/01/shoot/IMG_1.CR3", "top.NEF", ".trash/IMG_4.CR2", "2024/.cache/x.dng"});
  const std::string r = tree.root() + "/";
  EXPECT_THAT(walked(tree.root()),
              UnorderedElementsAre(r + "2024", r + "2024/01", r + "2024/01/shoot",
                                   r + "2024/01/shoot/IMG_1.CR3", r + "top.NEF"));
}

TEST(DirectoryListingTest, ReportsLinksByNameWithoutFollowingThem) {
  TempTree tree;
  tree.files({"lib/a.CR2", "outside/b.CR2"});
  tree.link("..", "lib/loop");
  tree.link(tree.path("outside"), "lib/elsewhere.dng");
  tree.link(tree.path("nowhere"), "lib/dangling.CR2");
  const std::string r = tree.path("lib") + "/";
  EXPECT_THAT(
      walked(tree.path("lib")),
      UnorderedElementsAre(r + "a.CR2", r + "loop", r + "elsewhere.dng", r + "dangling.CR2"));
}

// Every level of the walk holds its folder open; a tree deeper than the
// descriptor limit must still be walked to the bottom.
TEST(DirectoryListingTest, WalksTreesDeeperThanTheDescriptorLimit) {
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
  const auto paths = walked(tree.root());
  ::setrlimit(RLIMIT_NOFILE, &original);

  EXPECT_EQ(paths.size(), 65u);
  EXPECT_THAT(paths, testing::Contains(tree.path(deepest + "IMG_1.CR2")));
}

TEST(DirectoryListingTest, AMissingRootYieldsNothing) {
  TempTree tree;
  EXPECT_THAT(walked(tree.path("missing")), IsEmpty());
}

TEST(DirectoryListingTest, PassesOverFoldersThatCannotBeRead) {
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
      return testing::Matches(passesOverClosed)(walked(tree.root()));
    });
    if (!held)
      GTEST_SKIP() << "cannot run a child as nobody here";
    EXPECT_TRUE(*held);
  } else {
    EXPECT_THAT(walked(tree.root()), passesOverClosed);
  }
  std::filesystem::permissions(tree.path("closed"), std::filesystem::perms::owner_all);
}

// Three folders of two RAW files each under the root: 9 entries, 4 folders.
void threeShoots(const TempTree& tree) {
  tree.files({"a/1.CR2", "a/2.CR2", "b/3.CR2", "b/4.CR2", "c/5.CR2", "c/6.CR2"});
}

TEST(WalkControlTest, WithoutAStopTheWalkFinishesAndReportsTheWholeTree) {
  TempTree tree;
  threeShoots(tree);
  std::vector<std::string> paths;
  std::vector<WalkProgress> reports;
  const std::stop_source neverStopped;
  const WalkOutcome outcome = walkTree(
      tree.root(),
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

TEST(WalkControlTest, AStopEndsTheWalkBeforeTheNextFolder) {
  TempTree tree;
  threeShoots(tree);
  std::stop_source stop;
  std::vector<std::string> names;
  bool reportedAfterStop = false;
  const WalkOutcome outcome = walkTree(
      tree.root(),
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

TEST(WalkControlTest, AStopRequestedBeforehandReadsNothing) {
  TempTree tree;
  threeShoots(tree);
  std::stop_source stop;
  stop.request_stop();
  int visited = 0;
  EXPECT_EQ(walkTree(
                tree.root(), [&](std::string_view, std::string_view) { ++visited; },
                WalkControl{stop.get_token(), {}}),
            WalkOutcome::Stopped);
  EXPECT_EQ(visited, 0);
}

// Every folder read waits, as on a network share: the caller hears of the walk
// while it goes on, but no more often than the interval allows.
TEST(WalkControlTest, ReportsWhileASlowWalkGoesOnAtABoundedRate) {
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
  const WalkOutcome outcome = walkTree(
      tree.root(), [](std::string_view, std::string_view) {},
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
