#include "core/workspace/workspace.h"
#include "core/matching/match_selects.h"
#include "support/temp_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::TempTree;

class WorkspaceTest : public testing::Test {
protected:
  WorkspaceTest() {
    tree.files(
        {"selects/IMG_1.jpg", "selects/IMG_1-Edit.jpg", "selects/IMG_2.jpg", "raw/IMG_1.CR2"});
  }

  [[nodiscard]] Workspace matched() const {
    Workspace workspace;
    workspace.chooseSelectsFolder(tree.url("selects"));
    workspace.chooseRawFolder(tree.url("raw"));
    workspace.runMatch();
    return workspace;
  }

  static void expectNoResult(const Workspace& workspace) {
    EXPECT_FALSE(workspace.hasMatched);
    EXPECT_EQ(workspace.matchedCount, 0);
    EXPECT_EQ(workspace.notFoundCount, 0);
    EXPECT_THAT(workspace.unmatchedFiles, IsEmpty());
    EXPECT_THAT(workspace.matchedRAWs, IsEmpty());
  }

  TempTree tree;
};

TEST_F(WorkspaceTest, StartsEmptyWithRatingOne) {
  const Workspace workspace;
  EXPECT_FALSE(workspace.selectsFolder);
  EXPECT_FALSE(workspace.rawFolder);
  EXPECT_FALSE(workspace.canMatch());
  expectNoResult(workspace);
  EXPECT_EQ(workspace.selectedRating, 1);
  EXPECT_FALSE(workspace.showApplyConfirmation);
  EXPECT_FALSE(workspace.showResultAlert);
  EXPECT_EQ(workspace.resultMessage, "");
}

TEST_F(WorkspaceTest, MatchNeedsBothFolders) {
  Workspace workspace;
  workspace.chooseSelectsFolder(tree.url("selects"));
  EXPECT_FALSE(workspace.canMatch());
  const Workspace before = workspace;
  workspace.runMatch();
  EXPECT_EQ(workspace, before);
}

TEST_F(WorkspaceTest, StoresTheMatchResult) {
  const Workspace workspace = matched();
  EXPECT_TRUE(workspace.canMatch());
  EXPECT_TRUE(workspace.hasMatched);
  EXPECT_EQ(workspace.matchedCount, 2);
  EXPECT_EQ(workspace.notFoundCount, 1);
  EXPECT_THAT(workspace.unmatchedFiles, ElementsAre("IMG_2.jpg"));
  EXPECT_THAT(workspace.matchedRAWs, ElementsAre(tree.url("raw/IMG_1.CR2")));
}

TEST_F(WorkspaceTest, AMatchRunElsewhereIsStoredAsRunMatchStoresIt) {
  Workspace workspace;
  workspace.chooseSelectsFolder(tree.url("selects"));
  workspace.chooseRawFolder(tree.url("raw"));
  workspace.storeMatchResult(matchSelects(tree.url("selects"), tree.url("raw")));
  EXPECT_EQ(workspace, matched());
}

TEST_F(WorkspaceTest, ChoosingAFolderAgainClearsOnlyTheResult) {
  for (const bool rawRole : {false, true}) {
    Workspace workspace = matched();
    workspace.chooseRating(4);
    workspace.resultMessage = "Rated 1 file.";
    workspace.showResultAlert = true;
    if (rawRole)
      workspace.chooseRawFolder(tree.url("raw"));
    else
      workspace.chooseSelectsFolder(tree.url("selects"));
    expectNoResult(workspace);
    EXPECT_TRUE(workspace.canMatch());
    EXPECT_EQ(workspace.selectsFolder, tree.url("selects"));
    EXPECT_EQ(workspace.rawFolder, tree.url("raw"));
    EXPECT_EQ(workspace.selectedRating, 4);
    EXPECT_EQ(workspace.resultMessage, "Rated 1 file.");
    EXPECT_TRUE(workspace.showResultAlert);
  }
}

TEST_F(WorkspaceTest, MatchingAgainLeavesRatingDialogsAndMessageAlone) {
  Workspace workspace = matched();
  workspace.chooseRating(4);
  workspace.showApplyConfirmation = true;
  workspace.showResultAlert = true;
  workspace.resultMessage = "1 rated. 0 already rated this high or higher.";
  tree.file("raw/2024/IMG_2.NEF");
  Workspace expected = workspace;
  expected.matchedCount = 3;
  expected.notFoundCount = 0;
  expected.unmatchedFiles.clear();
  expected.matchedRAWs.push_back(tree.url("raw/2024/IMG_2.NEF"));
  workspace.runMatch();
  EXPECT_EQ(workspace, expected);
}

TEST_F(WorkspaceTest, DeletedSelectsFolderStoresTheEmptyResult) {
  Workspace workspace = matched();
  tree.remove("selects");
  workspace.runMatch();
  EXPECT_TRUE(workspace.hasMatched);
  EXPECT_EQ(workspace.matchedCount, 0);
  EXPECT_EQ(workspace.notFoundCount, 0);
  EXPECT_THAT(workspace.unmatchedFiles, IsEmpty());
  EXPECT_THAT(workspace.matchedRAWs, IsEmpty());
}

TEST_F(WorkspaceTest, EachMatchListsBothFoldersAfresh) {
  Workspace workspace = matched();
  const Workspace first = workspace;
  workspace.runMatch();
  EXPECT_EQ(workspace, first);
  tree.file("raw/2024/IMG_2.NEF");
  workspace.runMatch();
  EXPECT_EQ(workspace.matchedCount, 3);
  EXPECT_THAT(workspace.unmatchedFiles, IsEmpty());
  EXPECT_THAT(workspace.matchedRAWs,
              ElementsAre(tree.url("raw/IMG_1.CR2"), tree.url("raw/2024/IMG_2.NEF")));
}

TEST_F(WorkspaceTest, RatingStaysWithinOneToFive) {
  Workspace workspace;
  workspace.chooseRating(5);
  EXPECT_EQ(workspace.selectedRating, 5);
  workspace.chooseRating(0);
  workspace.chooseRating(6);
  EXPECT_EQ(workspace.selectedRating, 5);
}

TEST_F(WorkspaceTest, RequestApplyOnlyRaisesTheConfirmation) {
  Workspace workspace = matched();
  Workspace expected = workspace;
  expected.showApplyConfirmation = true;
  workspace.requestApply();
  EXPECT_EQ(workspace, expected);
}

} // namespace
} // namespace quillmere
