#include "core/platform/directory_listing.h"
#include "support/child_process.h"
#include "support/temp_tree.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAre;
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

} // namespace
} // namespace quillmere
