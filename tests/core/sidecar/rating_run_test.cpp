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
  const RatingRunResult result = rateFiles(3, raws, {}, {.stop = stop.get_token(), .onBatchCommitted = {}, .recordChanges = {}});
  EXPECT_EQ(result,
            (RatingRunResult{.rated = 0, .alreadyRated = 0, .failures = {}, .notRated = 3}));
  EXPECT_FALSE(fs::exists(folder.path() / "A.xmp"));
}

TEST(RatingSummaryTest, AStoppedRunEndsWithTheFilesNotRated) {
  RatingFailure failure{*FileURL::fromPath("/raw/F1.CR2"), *FileURL::fromPath("/raw/F1.xmp"), {}};
  failure.error.message = "m";
  EXPECT_EQ(ratingSummary({.rated = 512, .alreadyRated = 0, .failures = {}, .notRated = 1488}),
            "512 rated. 0 already rated this high or higher.\n"
            "1488 not rated: the run was stopped.");
  EXPECT_EQ(ratingSummary({.rated = 1, .alreadyRated = 2, .failures = {failure}, .notRated = 1}),
            "1 rated. 2 already rated this high or higher.\n1 failed.\nF1.CR2 \u2014 m\n"
            "1 not rated: the run was stopped.");
}

} // namespace
} // namespace quillmere
