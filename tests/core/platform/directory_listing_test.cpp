#include "core/platform/directory_listing.h"
#include "support/child_process.h"
#include "support/temp_tree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;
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
  EXPECT_FALSE(listFolder(tree.path("missing"), ignore).has_value());
  EXPECT_FALSE(listFolder(tree.path("file.jpg"), ignore).has_value());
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

} // namespace
} // namespace quillmere
