// Each select's own rating carried to its RAW file, the whole way the window
// and the command line take it: the match reads the ratings of selects that
// exiftool and heif-enc made, the workspace plans the run, the run writes, and
// exiftool reads the sidecars back.
#include "core/workspace/rating_plan.h"
#include "core/workspace/workspace.h"
#include "support/ci.h"
#include "support/rated_selects.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using namespace testing_support;
using testing::ElementsAre;

// One call of planRatings and its answer. Entry i of rawOfSelect is the index of the RAW file that
// select i belongs to, and entry i of ratings is that select's rating. expected holds one entry
// for each RAW file, so its size also serves as the file count.
struct PlanCase {
  const char* name;
  std::vector<std::size_t> rawOfSelect;
  std::vector<SelectRating> ratings;
  std::vector<PlannedRating> expected;
};

// Matches the 3 passed to planRatings below as the chosen rating.
constexpr PlannedRating chosen3{.rating = 3, .from = RatingSource::chosen};
// A rejected file carries rating 0, and its source tells it apart from a file that is to be rated.
constexpr PlannedRating leftAlone{.rating = 0, .from = RatingSource::rejected};
constexpr PlannedRating fromSelect(std::int64_t stars) {
  return {.rating = stars, .from = RatingSource::select};
}

// Several selects may share one RAW file, as {0, 0, 0} does; the highest of 3, none and 5 is then
// 5. An own rating of 1 is used even though 3 was chosen, since the chosen rating only fills in
// where no select has one. A single rejected select outweighs a 5. An empty ratings list counts as
// none for every select.
TEST(RatingPlanTest, HighestOwnRatingElseChosenAndRejectedWins) {
  const SelectRating none = SelectRating::none();
  const std::vector<PlanCase> cases = {
      {"highest_of_several", {0, 0, 0}, {SelectRating::rated(3), none, SelectRating::rated(5)},
       {fromSelect(5)}},
      {"own_rating_below_the_chosen_still_wins", {0}, {SelectRating::rated(1)}, {fromSelect(1)}},
      {"none_takes_the_chosen", {0, 1}, {none, SelectRating::rated(2)}, {chosen3, fromSelect(2)}},
      {"rejected_beats_five", {0, 0}, {SelectRating::rated(5), SelectRating::rejected()},
       {leftAlone}},
      {"ratings_not_read_are_none", {0, 1}, {}, {chosen3, chosen3}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(planRatings(c.expected.size(), c.rawOfSelect, c.ratings, 3), c.expected);
  }
}

// A share of zero drops its part of the sentence: without chosen files the star rating goes
// unmentioned, and without rejected files so does the remark about leaving them alone.
TEST(RatingPlanTest, ConfirmationSaysWhatEachShareGets) {
  EXPECT_EQ(selectRatingsConfirmationMessage(2, {.fromSelects = 3, .chosen = 4, .leftAlone = 1}),
            "Apply each select's own rating to 3 matched RAW files and 2 star rating to 4 "
            "matched RAW files? 1 rejected in the selects will be left alone. Higher sidecar "
            "ratings will be kept.");
  EXPECT_EQ(selectRatingsConfirmationMessage(2, {.fromSelects = 1, .chosen = 0, .leftAlone = 0}),
            "Apply each select's own rating to 1 matched RAW files? Higher sidecar ratings will "
            "be kept.");
  EXPECT_EQ(selectRatingsConfirmationMessage(5, {.fromSelects = 0, .chosen = 2, .leftAlone = 1}),
            "Apply 5 star rating to 2 matched RAW files? 1 rejected in the selects will be left "
            "alone. Higher sidecar ratings will be kept.");
}

// Gives each test its own folder of rated selects and RAW files, with both folders chosen and 2 as
// the chosen rating. The match is left to the tests, because reading the selects' ratings is a
// separate way of running it.
class SelectRatingsFlowTest : public testing::Test {
protected:
  void SetUp() override {
    const std::string problem = makeRatedSelects(folder);
    // An empty string means the selects are ready; any other text says why they could not be made.
    if (!problem.empty())
      QUILLMERE_SKIP_UNLESS_CI(problem);
    workspace.chooseSelectsFolder(folder.url("selects"));
    workspace.chooseRawFolder(folder.url("raw"));
    workspace.chooseRating(2);
  }

  // The assertions return from this helper only, so a failure here does not by itself end the test
  // that called it.
  void matchReadingSelectRatings() {
    const auto run = workspace.beginMatch();
    ASSERT_TRUE(run.has_value());
    auto rated = run->runReadingSelectRatings();
    ASSERT_TRUE(rated.has_value());
    workspace.storeMatchResult(std::move(*rated));
  }

  TempFolder folder;
  Workspace workspace;
};

// Nine selects match seven RAW files, so some files have more than one select. The plan has one
// entry for each RAW file, and its shares of 3, 3 and 1 add up to those seven.
TEST_F(SelectRatingsFlowTest, OwnRatingsReachTheSidecarsAsExiftoolReadsThem) {
  matchReadingSelectRatings();
  ASSERT_EQ(workspace.matchedCount(), 9);
  ASSERT_TRUE(workspace.hasSelectRatings());
  EXPECT_FALSE(workspace.appliesSelectRatings()) << "the choice starts off";
  workspace.chooseUseSelectRatings(true);

  const auto plan = workspace.plannedRatings();
  std::vector<std::int64_t> ratings;
  for (const PlannedRating& planned : plan)
    ratings.push_back(planned.rating);
  // IMG_0001 to IMG_0007 in the selects' name order.
  EXPECT_THAT(ratings, ElementsAre(5, 2, 2, 0, 2, 4, 2));
  EXPECT_EQ(countPlan(plan), (RatingPlanCounts{.fromSelects = 3, .chosen = 3, .leftAlone = 1}));
  EXPECT_EQ(applyConfirmationMessage(workspace),
            "Apply each select's own rating to 3 matched RAW files and 2 star rating to 3 "
            "matched RAW files? 1 rejected in the selects will be left alone. Higher sidecar "
            "ratings will be kept.");

  // IMG_0002 is planned at 2 but already has a 3 in its sidecar, so it is the one kept. IMG_0004
  // is the rejected one with 0 in the plan, and exiftool lists no sidecar for it.
  workspace.reportRatingRun(workspace.beginRating().run());
  EXPECT_EQ(workspace.resultMessage(), "5 rated. 1 already rated this high or higher.\n"
                                       "1 left alone: rejected in the selects.");
  EXPECT_EQ(sidecarRatingsByExiftool(folder.path() / "raw"), "IMG_0001.xmp\t5\n"
                                                              "IMG_0002.xmp\t3\n"
                                                              "IMG_0003.xmp\t2\n"
                                                              "IMG_0005.xmp\t2\n"
                                                              "IMG_0006.xmp\t4\n"
                                                              "IMG_0007.xmp\t2\n");
}

// With the choice off, the chosen 2 goes to all seven files, including the one rejected in the
// selects: 6 are rated, 1 is kept and none is left alone. An empty fileRatings is how the run
// shows that it has no ratings for single files.
TEST_F(SelectRatingsFlowTest, WithTheChoiceOffTheRunIsTodays) {
  matchReadingSelectRatings();
  ASSERT_TRUE(workspace.hasSelectRatings());
  EXPECT_EQ(applyConfirmationMessage(workspace),
            applyConfirmationMessage(2, static_cast<std::int64_t>(workspace.matchedRAWs().size())));
  const RatingRun run = workspace.beginRating();
  EXPECT_TRUE(run.fileRatings.empty());
  workspace.reportRatingRun(run.run());
  EXPECT_EQ(workspace.resultMessage(), "6 rated. 1 already rated this high or higher.");

  // A plain match forgets the ratings: the choice, though on, no longer applies.
  workspace.chooseUseSelectRatings(true);
  workspace.storeMatchResult(*workspace.beginMatch()->run());
  EXPECT_FALSE(workspace.hasSelectRatings());
  EXPECT_FALSE(workspace.appliesSelectRatings());
  EXPECT_TRUE(workspace.beginRating().fileRatings.empty());
}

} // namespace
} // namespace quillmere
