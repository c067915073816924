#include "core/sidecar/rating_run.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using testing_support::TempFolder;
namespace fs = std::filesystem;

TEST(RateFilesTest, AStoppedRunCountsTheFilesItDidNotReach) {
  TempFolder folder;
  const std::vector<FileURL> raws = {folder.url("A.CR2"), folder.url("B.CR2"), folder.url("C.CR2")};
  std::stop_source stop;
  stop.request_stop();
  const RatingRunResult result = rateFiles(3, raws, {}, {.stop = stop.get_token(), .onBatchCommitted = {}, .fileRatings = {}});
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
  const std::vector<std::int64_t> ratings = {4, 0, 2};
  const RatingRunResult result = rateFiles(
      1, raws, {}, {.stop = {}, .onBatchCommitted = {}, .fileRatings = ratings});
  EXPECT_EQ(result, (RatingRunResult{.rated = 2, .alreadyRated = 0, .failures = {}, .notRated = 0,
                                     .leftAlone = 1}));
  EXPECT_NE(folder.read("A.xmp").find("xmp:Rating=\"4\""), std::string::npos);
  EXPECT_FALSE(fs::exists(folder.path() / "B.xmp"));
  EXPECT_NE(folder.read("C.xmp").find("xmp:Rating=\"2\""), std::string::npos);
}

} // namespace
} // namespace quillmere
