/*
 * Checks listFolder and walkTree against real files in a temporary tree. Two helpers gather what
 * the callbacks receive into vectors, which the tests compare without regard to order. A failed
 * listing shows in listFolder's result, whereas a walk is judged only by the paths it reports.
 */
#include "platform/directory_listing.h"
#include "support/temp_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing_support::TempTree;

std::vector<std::string> listed(const std::string& folder) {
  std::vector<std::string> names;
  // Each name is copied into a string, so the list does not depend on how long the view stays
  // valid.
  const auto result = listFolder(folder, [&](std::string_view name) { names.emplace_back(name); });
  EXPECT_TRUE(result.has_value());
  return names;
}

std::vector<std::string> walked(const std::string& root) {
  std::vector<std::string> paths;
  walkTree(root, [&](std::string_view folderPath, std::string_view name) {
    // Joined without a separator, so the expected paths come out only if folderPath ends in a
    // slash: "2024/" and "01" give "2024/01".
    paths.push_back(std::string(folderPath) + std::string(name));
  });
  return paths;
}

TEST(DirectoryListingTest, ListsOneLevelWithoutHiddenEntries) {
  TempTree tree;
  // The bytes FF FE are not valid UTF-8; such a name must come through unchanged.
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
  // Resolves to the tree's root, which holds lib again, so following it would lead back into the
  // walk.
  tree.link("..", "lib/loop");
  tree.link(tree.path("outside"), "lib/elsewhere.dng");
  tree.link(tree.path("nowhere"), "lib/dangling.CR2");
  const std::string r = tree.path("lib") + "/";
  EXPECT_THAT(
      walked(tree.path("lib")),
      UnorderedElementsAre(r + "a.CR2", r + "loop", r + "elsewhere.dng", r + "dangling.CR2"));
}

TEST(DirectoryListingTest, AMissingRootYieldsNothing) {
  TempTree tree;
  EXPECT_THAT(walked(tree.path("missing")), IsEmpty());
}

TEST(DirectoryListingTest, PassesOverFoldersThatCannotBeRead) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not bind the superuser";
  TempTree tree;
  tree.files({"open/a.CR2", "closed/b.CR2"});
  std::filesystem::permissions(tree.path("closed"), std::filesystem::perms::none);
  const std::string r = tree.root() + "/";
  EXPECT_THAT(walked(tree.root()),
              UnorderedElementsAre(r + "open", r + "open/a.CR2", r + "closed"));
  // Restored so that the folder's contents can be deleted again; the EXPECT above does not return
  // early, so a mismatch still reaches this line.
  std::filesystem::permissions(tree.path("closed"), std::filesystem::perms::owner_all);
}

} // namespace
} // namespace quillmere
