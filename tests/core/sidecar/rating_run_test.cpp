/*
 * Checks a rating run over several RAW files and the text that reports it. rateFiles works in a
 * temporary folder and is judged both by its RatingRunResult and by the sidecars found on disk.
 * ratingSummary and failureLine get hand-built values instead, so their wording is tested without
 * a run. The first summary line is printed even when it holds a zero, the later ones only when
 * they have something to count.
 */
#include "core/sidecar/rating_run.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using testing_support::TempFolder;
namespace fs = std::filesystem;

// No RAW file is put in the folder, yet none is reported as failed: a file the run does not reach
// is counted in notRated without a failure of its own.
TEST(RateFilesTest, AStoppedRunCountsTheFilesItDidNotReach) {
  TempFolder folder;
  const std::vector<FileURL> raws = {folder.url("A.CR2"), folder.url("B.CR2"), folder.url("C.CR2")};
  std::stop_source stop;
  // Stopping before the call keeps the outcome independent of timing.
  stop.request_stop();
  const RatingRunResult result = rateFiles(3, raws, {}, {.stop = stop.get_token(), .onBatchCommitted = {}, .fileRatings = {}, .rawFolder = std::nullopt, .recordChanges = {}});
  EXPECT_EQ(result,
            (RatingRunResult{.rated = 0, .alreadyRated = 0, .failures = {}, .notRated = 3, .leftAlone = 0}));
  EXPECT_FALSE(fs::exists(folder.path() / "A.xmp"));
}

TEST(RatingSummaryTest, AStoppedRunEndsWithTheFilesNotRated) {
  RatingFailure failure{*FileURL::fromPath("/raw/F1.CR2"), *FileURL::fromPath("/raw/F1.xmp"), {}};
  failure.error.message = "m";
  EXPECT_EQ(ratingSummary({.rated = 512, .alreadyRated = 0, .failures = {}, .notRated = 1488, .leftAlone = 0}),
            "512 rated. 0 already rated this high or higher.\n"
            "1488 not rated: the run was stopped.");
  // With failures present the order is the counts, the number failed, one line for each failure,
  // then the files not rated.
  EXPECT_EQ(ratingSummary({.rated = 1, .alreadyRated = 2, .failures = {failure}, .notRated = 1, .leftAlone = 0}),
            "1 rated. 2 already rated this high or higher.\n1 failed.\nF1.CR2 \u2014 m\n"
            "1 not rated: the run was stopped.");
}

TEST(RatingSummaryTest, FilesLeftAloneComeLastAndOnlyWhenThereAreAny) {
  EXPECT_EQ(ratingSummary({.rated = 2, .alreadyRated = 0, .failures = {}, .notRated = 1,
                           .leftAlone = 3}),
            "2 rated. 0 already rated this high or higher.\n"
            "1 not rated: the run was stopped.\n"
            "3 left alone: rejected in the selects.");
}

TEST(RateFilesTest, FilesRatedZeroAreLeftAloneAndCounted) {
  TempFolder folder;
  const std::vector<FileURL> raws = {folder.url("A.CR2"), folder.url("B.CR2"), folder.url("C.CR2")};
  // Entry i belongs to raws[i] and takes the place of the run's own rating of 1: A gets 4 and C
  // gets 2, while the 0 for B means no sidecar is created and leftAlone becomes 1.
  const std::vector<std::int64_t> ratings = {4, 0, 2};
  const RatingRunResult result = rateFiles(
      1, raws, {}, {.stop = {}, .onBatchCommitted = {}, .fileRatings = ratings, .rawFolder = std::nullopt, .recordChanges = {}});
  EXPECT_EQ(result, (RatingRunResult{.rated = 2, .alreadyRated = 0, .failures = {}, .notRated = 0,
                                     .leftAlone = 1}));
  EXPECT_NE(folder.read("A.xmp").find("xmp:Rating=\"4\""), std::string::npos);
  EXPECT_FALSE(fs::exists(folder.path() / "B.xmp"));
  EXPECT_NE(folder.read("C.xmp").find("xmp:Rating=\"2\""), std::string::npos);
}

// NAME.xmp goes unnamed; another sidecar is named once: by the file layer's
// message where that names it, otherwise before the XML layer's message.
TEST(RatingSummaryTest, AFailureLineNamesItsSidecarOnce) {
  struct Line {
    const char* sidecar;
    const char* message;
    const char* expected;
  };
  // The sidecar name is compared with its exact spelling: for X.NEF, X.xmp goes unnamed, but X.XMP
  // is named like any other sidecar.
  const Line lines[] = {
      {"/raw/X.xmp", "The file \u201CX.xmp\u201D couldn\u2019t be saved because the volume is read only.",
       "X.NEF \u2014 The file \u201CX.xmp\u201D couldn\u2019t be saved because the volume is read only."},
      {"/raw/X.NEF.xmp",
       "The file \u201CX.NEF.xmp\u201D couldn\u2019t be saved because the volume is read only.",
       "X.NEF \u2014 The file \u201CX.NEF.xmp\u201D couldn\u2019t be saved because the volume is "
       "read only."},
      {"/raw/X.NEF.xmp", "This XMP document cannot be safely updated.",
       "X.NEF \u2014 X.NEF.xmp: This XMP document cannot be safely updated."},
      {"/raw/X.XMP", "This XMP document cannot be safely updated.",
       "X.NEF \u2014 X.XMP: This XMP document cannot be safely updated."},
      // Another file's name in the message does not stand for the sidecar's.
      {"/raw/X.NEF.xmp", "The file \u201CX.xmp\u201D couldn\u2019t be opened because it is a folder.",
       "X.NEF \u2014 X.NEF.xmp: The file \u201CX.xmp\u201D couldn\u2019t be opened because it is a "
       "folder."},
  };
  for (const Line& line : lines) {
    const RatingFailure failure{*FileURL::fromPath("/raw/X.NEF"), *FileURL::fromPath(line.sidecar),
                                Error({}, line.message)};
    EXPECT_EQ(failureLine(failure), line.expected);
  }
}

} // namespace
} // namespace quillmere
