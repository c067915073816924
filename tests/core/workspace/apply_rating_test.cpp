// The rating run as the window and the command line take it: begun by the
// workspace, run, and reported back to it.

#include "core/sidecar/new_sidecar_document.h"
#include "core/workspace/workspace.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using testing_support::TempFolder;
namespace fs = std::filesystem;

// Both summaries are for runs over three files, the number SummariesOfRepeatedRuns matches.
const std::string kAllNew = "3 rated. 0 already rated this high or higher.";
const std::string kAllKept = "0 rated. 3 already rated this high or higher.";

// Stores a hand-made match result instead of running a match, so the tests decide exactly which
// RAW files are listed and in what order. The folder is chosen before the result is stored because
// choosing a folder clears any result. The not-found count and the unmatched names keep their
// defaults.
Workspace matchedWorkspace(const TempFolder& folder, std::initializer_list<const char*> raws) {
  Workspace workspace;
  workspace.chooseRawFolder(folder.url());
  MatchResult result;
  for (const char* raw : raws)
    result.matchedRAWs.push_back(folder.url(raw));
  result.matchedCount = static_cast<std::int64_t>(result.matchedRAWs.size());
  workspace.storeMatchResult(std::move(result));
  return workspace;
}

// Everything but the result alert and its message.
void expectSameApartFromTheAlert(const Workspace& after, const Workspace& before) {
  EXPECT_EQ(after.selectsFolder(), before.selectsFolder());
  EXPECT_EQ(after.rawFolder(), before.rawFolder());
  EXPECT_EQ(after.matchedCount(), before.matchedCount());
  EXPECT_EQ(after.notFoundCount(), before.notFoundCount());
  EXPECT_EQ(after.hasMatched(), before.hasMatched());
  EXPECT_EQ(after.unmatchedFiles(), before.unmatchedFiles());
  EXPECT_EQ(after.matchedRAWs(), before.matchedRAWs());
  EXPECT_EQ(after.selectedRating(), before.selectedRating());
  EXPECT_EQ(after.showApplyConfirmation(), before.showApplyConfirmation());
}

// Takes the run through all its steps. The run itself only returns a result; the message and the
// alert appear in the workspace once that result is reported.
RatingRunResult rate(Workspace& workspace, const RatingProgress& progress = {}) {
  const RatingRunResult result = workspace.beginRating().run(progress);
  workspace.reportRatingRun(result);
  return result;
}

// Rates with the given stars and returns the summary text. The alert is closed first, so finding
// it open afterwards proves that this run raised it. The snapshot is taken after the rating is
// chosen, which keeps that change out of the comparison.
std::string runWith(Workspace& workspace, std::int64_t rating) {
  workspace.chooseRating(rating);
  workspace.closeResultAlert();
  const Workspace before = workspace;
  rate(workspace);
  expectSameApartFromTheAlert(workspace, before);
  EXPECT_TRUE(workspace.showResultAlert()) << "the run ends with the result alert";
  return workspace.resultMessage();
}

// The same three files are rated 4, 4, 2 and 5 in turn. The first run creates the sidecars, an
// equal or lower rating keeps them, and 5 raises all three. The test creates no RAW files, only
// the subfolder that receives B.xmp.
TEST(ApplyRatingTest, SummariesOfRepeatedRuns) {
  TempFolder folder;
  Workspace workspace = matchedWorkspace(folder, {"A.CR2", "sub/B.NEF", "C.dng"});
  fs::create_directory(folder.path() / "sub");

  EXPECT_EQ(runWith(workspace, 4), kAllNew);
  EXPECT_EQ(folder.read("sub/B.xmp"), newSidecarDocument(4));
  EXPECT_EQ(runWith(workspace, 4), kAllKept);
  EXPECT_EQ(runWith(workspace, 2), kAllKept);
  EXPECT_EQ(folder.read("C.xmp"), newSidecarDocument(4));
  EXPECT_EQ(runWith(workspace, 5), kAllNew);
  EXPECT_EQ(folder.read("A.xmp"), newSidecarDocument(5));
}

// Seven of the eight files fail. F6 and F7 are in the count but get no line of their own, and
// ok.CR2, third in the list, is still rated after two failures.
TEST(ApplyRatingTest, CountsEveryFailureButListsTheFirstFive) {
  TempFolder folder;
  // A folder where a sidecar belongs makes that file fail; the first failing
  // file lies in a subfolder and is named without it.
  const char* raws[] = {"deep/F1.CR2", "F2.CR2", "ok.CR2", "F3.CR2",
                        "F4.CR2",      "F5.CR2", "F6.CR2", "F7.CR2"};
  // For deep/F1.CR2 this makes a folder named deep/F1.xmp, along with its parent deep.
  for (const char* raw : raws)
    if (std::string_view(raw) != "ok.CR2")
      fs::create_directories(folder.path() / fs::path(raw).replace_extension("xmp"));
  Workspace workspace = matchedWorkspace(
      folder, {raws[0], raws[1], raws[2], raws[3], raws[4], raws[5], raws[6], raws[7]});

  EXPECT_EQ(runWith(workspace, 3), "1 rated. 0 already rated this high or higher.\n"
                                   "7 failed.\n"
                                   "F1.CR2 \u2014 The file \u201CF1.xmp\u201D couldn\u2019t be "
                                   "opened because it is a folder.\n"
                                   "F2.CR2 \u2014 The file \u201CF2.xmp\u201D couldn\u2019t be "
                                   "opened because it is a folder.\n"
                                   "F3.CR2 \u2014 The file \u201CF3.xmp\u201D couldn\u2019t be "
                                   "opened because it is a folder.\n"
                                   "F4.CR2 \u2014 The file \u201CF4.xmp\u201D couldn\u2019t be "
                                   "opened because it is a folder.\n"
                                   "F5.CR2 \u2014 The file \u201CF5.xmp\u201D couldn\u2019t be "
                                   "opened because it is a folder.");
}

// The document type declaration in front of an otherwise normal sidecar makes the update refuse
// it. IMG_0413 has no sidecar yet, gets a new one and is the one rated file.
TEST(ApplyRatingTest, FailureLineCarriesTheMessageAsItCame) {
  TempFolder folder;
  folder.write("IMG_0412.xmp", "<!DOCTYPE x>" + newSidecarDocument(1));
  Workspace workspace = matchedWorkspace(folder, {"IMG_0412.CR2", "IMG_0413.CR2"});
  EXPECT_EQ(runWith(workspace, 2),
            "1 rated. 0 already rated this high or higher.\n1 failed.\n"
            "IMG_0412.CR2 \u2014 This XMP document cannot be safely updated.");
}

// A RAW file counts once, whichever of its sidecars were written; a failure
// of the sidecar darktable or digiKam keeps names that sidecar.
TEST(ApplyRatingTest, CountsEachRawFileOnceAndNamesAFailingWholeNameSidecar) {
  // With rating 4, both.NEF goes from 1 to 4 and counts as rated. kept.NEF has 5 in both sidecars
  // and counts as already rated. raised.NEF keeps the 5 in raised.xmp, but its other sidecar rises
  // from 2 to 4, so it counts as rated. DSC_0001.NEF counts as failed although its plain sidecar
  // is written, as the last check shows.
  TempFolder folder;
  folder.write("both.NEF.xmp", newSidecarDocument(1));
  folder.write("kept.xmp", newSidecarDocument(5));
  folder.write("kept.NEF.xmp", newSidecarDocument(5));
  folder.write("raised.xmp", newSidecarDocument(5));
  folder.write("raised.NEF.xmp", newSidecarDocument(2));
  folder.write("DSC_0001.NEF.xmp", "<!DOCTYPE x>" + newSidecarDocument(1));
  Workspace workspace =
      matchedWorkspace(folder, {"both.NEF", "kept.NEF", "raised.NEF", "DSC_0001.NEF"});
  EXPECT_EQ(runWith(workspace, 4),
            "2 rated. 1 already rated this high or higher.\n1 failed.\n"
            "DSC_0001.NEF \u2014 DSC_0001.NEF.xmp: This XMP document cannot be safely updated.");
  EXPECT_EQ(folder.read("both.NEF.xmp"), newSidecarDocument(4));
  EXPECT_EQ(folder.read("raised.NEF.xmp"), newSidecarDocument(4));
  EXPECT_EQ(folder.read("DSC_0001.xmp"), newSidecarDocument(4));
}

// No folder is chosen and nothing is matched. The earlier report of 7 rated files leaves a message
// behind, so the zeros can only come from the new run replacing it.
TEST(ApplyRatingTest, EmptyListStillReports) {
  Workspace workspace;
  workspace.reportRatingRun(
      RatingRunResult{.rated = 7, .alreadyRated = 0, .failures = {}, .notRated = 0, .leftAlone = 0});
  EXPECT_EQ(runWith(workspace, 1), "0 rated. 0 already rated this high or higher.");
}

// Three files fit in one batch, so the callback is called once, with 3 done of 3, and not once for
// each file.
TEST(ApplyRatingTest, ReportsProgressOncePerBatch) {
  TempFolder folder;
  Workspace workspace = matchedWorkspace(folder, {"A.CR2", "B.CR2", "C.CR2"});
  std::vector<std::pair<std::size_t, std::size_t>> steps;
  rate(workspace, [&](std::size_t done, std::size_t total) { steps.emplace_back(done, total); });
  EXPECT_EQ(steps, (std::vector<std::pair<std::size_t, std::size_t>>{{3, 3}}));
}

// What a run of the workspace's list reads is the list it was begun with.
TEST(ApplyRatingTest, ARunTakesTheRatingAndTheListOfTheWorkspace) {
  TempFolder folder;
  Workspace workspace = matchedWorkspace(folder, {"A.CR2", "B.CR2"});
  workspace.chooseRating(3);
  const RatingRun run = workspace.beginRating();
  EXPECT_EQ(run.rating, 3);
  ASSERT_EQ(run.rawFiles.size(), 2U);
  // Equal data pointers show that the run reads the workspace's own list and not a copy of it.
  EXPECT_EQ(run.rawFiles.data(), workspace.matchedRAWs().data());
}

// The sentence has no singular form: a count of 1 still reads "files", and 5 still reads "star".
TEST(ApplyConfirmationMessageTest, KeepsItsWordingForEveryCount) {
  EXPECT_EQ(applyConfirmationMessage(1, 1),
            "Apply 1 star rating to 1 matched RAW files? Higher sidecar ratings will be kept.");
  EXPECT_EQ(applyConfirmationMessage(5, 2000),
            "Apply 5 star rating to 2000 matched RAW files? Higher sidecar ratings will be kept.");
}

} // namespace
} // namespace quillmere
