/*
 * Checks how a workspace changes as folders are chosen, matches are run and stored, ratings are
 * picked and dialogs open and close. A match goes through three steps: the workspace hands out a
 * run, the run lists the folders, and its result changes the workspace only when stored. Many
 * tests copy the workspace first and compare afterwards, so a change to some unrelated field shows
 * up as well. The files come from a temporary tree that tests may alter between matches.
 */
#include "core/workspace/workspace.h"
#include "support/temp_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::TempTree;

// The two steps the window and the command line take: the match begun by the
// workspace, run, and its result stored back.
void match(Workspace& workspace) {
  // Without both folders there is no run, and the workspace stays as it was.
  const std::optional<MatchRun> run = workspace.beginMatch();
  if (!run)
    return;
  std::optional<MatchResult> result = run->run();
  ASSERT_TRUE(result.has_value()) << "a match without a stop request always ends";
  workspace.storeMatchResult(std::move(*result));
}

// The tree holds two selects of IMG_1, one of IMG_2 and a RAW file for IMG_1 only. A first match
// therefore finds 2 selects, misses 1 and lists a single RAW file. Each test gets a fresh fixture,
// so files added or removed in one do not reach another.
class WorkspaceTest : public testing::Test {
protected:
  WorkspaceTest() {
    tree.files(
        {"selects/IMG_1.jpg", "selects/IMG_1-Edit.jpg", "selects/IMG_2.jpg", "raw/IMG_1.CR2"});
  }

  // Returns a workspace by value, so a test can change its own without touching the fixture.
  [[nodiscard]] Workspace matched() const {
    Workspace workspace;
    workspace.chooseSelectsFolder(tree.url("selects"));
    workspace.chooseRawFolder(tree.url("raw"));
    match(workspace);
    return workspace;
  }

  // Describes the state before any match. A match that found nothing differs from it in one point:
  // hasMatched is then true.
  static void expectNoResult(const Workspace& workspace) {
    EXPECT_FALSE(workspace.hasMatched());
    EXPECT_EQ(workspace.matchedCount(), 0);
    EXPECT_EQ(workspace.notFoundCount(), 0);
    EXPECT_THAT(workspace.unmatchedFiles(), IsEmpty());
    EXPECT_THAT(workspace.matchedRAWs(), IsEmpty());
  }

  TempTree tree;
};

TEST_F(WorkspaceTest, StartsEmptyWithRatingOne) {
  const Workspace workspace;
  EXPECT_FALSE(workspace.selectsFolder());
  EXPECT_FALSE(workspace.rawFolder());
  EXPECT_FALSE(workspace.canMatch());
  expectNoResult(workspace);
  EXPECT_EQ(workspace.selectedRating(), 1);
  EXPECT_FALSE(workspace.showApplyConfirmation());
  EXPECT_FALSE(workspace.showResultAlert());
  EXPECT_EQ(workspace.resultMessage(), "");
}

// The selects folder alone is not enough; the run appears once the RAW folder is chosen too, and
// carries both folders with it.
TEST_F(WorkspaceTest, MatchNeedsBothFolders) {
  Workspace workspace;
  workspace.chooseSelectsFolder(tree.url("selects"));
  EXPECT_FALSE(workspace.canMatch());
  EXPECT_FALSE(workspace.beginMatch());
  workspace.chooseRawFolder(tree.url("raw"));
  const std::optional<MatchRun> run = workspace.beginMatch();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->selectsFolder, tree.url("selects"));
  EXPECT_EQ(run->rawFolder, tree.url("raw"));
}

// The matched count is about selects, not RAW files: IMG_1.jpg and IMG_1-Edit.jpg both count,
// while their shared IMG_1.CR2 is listed once.
TEST_F(WorkspaceTest, StoresTheMatchResult) {
  const Workspace workspace = matched();
  EXPECT_TRUE(workspace.canMatch());
  EXPECT_TRUE(workspace.hasMatched());
  EXPECT_EQ(workspace.matchedCount(), 2);
  EXPECT_EQ(workspace.notFoundCount(), 1);
  EXPECT_THAT(workspace.unmatchedFiles(), ElementsAre("IMG_2.jpg"));
  EXPECT_THAT(workspace.matchedRAWs(), ElementsAre(tree.url("raw/IMG_1.CR2")));
}

// Beginning a match changes nothing: a match that is stopped and never stored
// leaves the workspace as it was.
TEST_F(WorkspaceTest, BeginningAMatchChangesNothing) {
  Workspace workspace = matched();
  const Workspace before = workspace;
  const std::optional<MatchRun> run = workspace.beginMatch();
  ASSERT_TRUE(run);
  // The stop is requested before the run starts, so the run returns no result at all.
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(run->run(WalkControl{.stop = stop.get_token(), .onProgress = {}}));
  EXPECT_EQ(workspace, before);
}

// Choosing the very same folder is enough to clear the result, whichever of the two it is. The
// rating, the message and the open alert belong to the rating run and stay.
TEST_F(WorkspaceTest, ChoosingAFolderAgainClearsOnlyTheResult) {
  for (const bool rawRole : {false, true}) {
    Workspace workspace = matched();
    workspace.chooseRating(4);
    workspace.reportRatingRun(
        RatingRunResult{.rated = 1, .alreadyRated = 0, .failures = {}, .notRated = 0, .leftAlone = 0});
    const std::string message = workspace.resultMessage();
    if (rawRole)
      workspace.chooseRawFolder(tree.url("raw"));
    else
      workspace.chooseSelectsFolder(tree.url("selects"));
    expectNoResult(workspace);
    EXPECT_TRUE(workspace.canMatch());
    EXPECT_EQ(workspace.selectsFolder(), tree.url("selects"));
    EXPECT_EQ(workspace.rawFolder(), tree.url("raw"));
    EXPECT_EQ(workspace.selectedRating(), 4);
    EXPECT_EQ(workspace.resultMessage(), message);
    EXPECT_TRUE(workspace.showResultAlert());
  }
}

// Both dialogs are open and a message is set before the second match, so anything it reset would
// show. The new file in a subfolder gives IMG_2.jpg its RAW file, which moves the counts from 2
// and 1 to 3 and 0.
TEST_F(WorkspaceTest, MatchingAgainLeavesRatingDialogsAndMessageAlone) {
  Workspace workspace = matched();
  workspace.chooseRating(4);
  workspace.requestApply();
  workspace.reportRatingRun(
      RatingRunResult{.rated = 1, .alreadyRated = 0, .failures = {}, .notRated = 0, .leftAlone = 0});
  const std::string message = workspace.resultMessage();
  tree.file("raw/2024/IMG_2.NEF");
  match(workspace);
  EXPECT_TRUE(workspace.hasMatched());
  EXPECT_EQ(workspace.matchedCount(), 3);
  EXPECT_EQ(workspace.notFoundCount(), 0);
  EXPECT_THAT(workspace.unmatchedFiles(), IsEmpty());
  EXPECT_THAT(workspace.matchedRAWs(),
              ElementsAre(tree.url("raw/IMG_1.CR2"), tree.url("raw/2024/IMG_2.NEF")));
  EXPECT_EQ(workspace.selectedRating(), 4);
  EXPECT_TRUE(workspace.showApplyConfirmation());
  EXPECT_TRUE(workspace.showResultAlert());
  EXPECT_EQ(workspace.resultMessage(), message);
}

// A missing selects folder is not a failed match: the run still ends with a result, and storing it
// replaces the earlier counts. No selects are listed, so none count as not found either.
TEST_F(WorkspaceTest, DeletedSelectsFolderStoresTheEmptyResult) {
  Workspace workspace = matched();
  tree.remove("selects");
  match(workspace);
  EXPECT_TRUE(workspace.hasMatched());
  EXPECT_EQ(workspace.matchedCount(), 0);
  EXPECT_EQ(workspace.notFoundCount(), 0);
  EXPECT_THAT(workspace.unmatchedFiles(), IsEmpty());
  EXPECT_THAT(workspace.matchedRAWs(), IsEmpty());
}

// An unchanged tree gives an equal workspace. Once a file is added, the next match finds it
// without any folder being chosen again.
TEST_F(WorkspaceTest, EachMatchListsBothFoldersAfresh) {
  Workspace workspace = matched();
  const Workspace first = workspace;
  match(workspace);
  EXPECT_EQ(workspace, first);
  tree.file("raw/2024/IMG_2.NEF");
  match(workspace);
  EXPECT_EQ(workspace.matchedCount(), 3);
  EXPECT_THAT(workspace.unmatchedFiles(), IsEmpty());
  EXPECT_THAT(workspace.matchedRAWs(),
              ElementsAre(tree.url("raw/IMG_1.CR2"), tree.url("raw/2024/IMG_2.NEF")));
}

TEST_F(WorkspaceTest, RatingStaysWithinOneToFive) {
  Workspace workspace;
  workspace.chooseRating(5);
  EXPECT_EQ(workspace.selectedRating(), 5);
  workspace.chooseRating(0);
  workspace.chooseRating(6);
  EXPECT_EQ(workspace.selectedRating(), 5);
}

// The two flags are independent: closing the alert leaves the confirmation open, and the other way
// round. Closing the alert also keeps its message, which can still be read after both dialogs are
// closed.
TEST_F(WorkspaceTest, EachDialogOpensAndClosesOnlyItsOwnFlag) {
  const Workspace start = matched();
  Workspace workspace = start;
  workspace.requestApply();
  EXPECT_TRUE(workspace.showApplyConfirmation());
  workspace.closeApplyConfirmation();
  EXPECT_EQ(workspace, start);

  workspace.reportRatingRun(
      RatingRunResult{.rated = 2, .alreadyRated = 1, .failures = {}, .notRated = 0, .leftAlone = 0});
  workspace.requestApply();
  workspace.closeResultAlert();
  EXPECT_FALSE(workspace.showResultAlert());
  EXPECT_TRUE(workspace.showApplyConfirmation());
  EXPECT_EQ(workspace.resultMessage(), "2 rated. 1 already rated this high or higher.");
  workspace.closeApplyConfirmation();
  EXPECT_FALSE(workspace.showApplyConfirmation());
  EXPECT_EQ(workspace.resultMessage(), "2 rated. 1 already rated this high or higher.");
}

// Closing the confirmation brings back a workspace equal to the copy, so asking to apply neither
// rates anything nor touches the match.
TEST_F(WorkspaceTest, RequestApplyOnlyRaisesTheConfirmation) {
  Workspace workspace = matched();
  const Workspace before = workspace;
  workspace.requestApply();
  EXPECT_TRUE(workspace.showApplyConfirmation());
  workspace.closeApplyConfirmation();
  EXPECT_EQ(workspace, before);
}

} // namespace
} // namespace quillmere
