// `rate --from-selects` and `match --from-selects` over selects rated by
// exiftool: what each RAW file gets, in JSON, and the sidecars exiftool reads.
#include "support/ci.h"
#include "support/cli_run.h"
#include "support/rated_selects.h"
#include "support/temp_folder.h"
#include "support/temp_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillmere {
namespace {

using testing::HasSubstr;
using namespace testing_support;

class FromSelectsCommandTest : public testing::Test {
protected:
  void SetUp() override {
    const std::string problem = makeRatedSelects(folder);
    if (!problem.empty())
      QUILLMERE_SKIP_UNLESS_CI(problem);
  }

  [[nodiscard]] CliRun cli(std::string_view arguments) const {
    return runCli(output, folder.path().string(), arguments);
  }

  TempFolder folder;
  TempTree output;
};

TEST_F(FromSelectsCommandTest, MatchJsonNamesTheSelectsCarryingARating) {
  const CliRun run = cli("match --json --from-selects selects raw");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr(",\n  \"selectRatings\": {\n"
                                 "    \"IMG_0001 (2).png\": 3,\n"
                                 "    \"IMG_0001-Edit.jpg\": 5,\n"
                                 "    \"IMG_0002.tif\": 2,\n"
                                 "    \"IMG_0004-Edit.jpg\": 5,\n"
                                 "    \"IMG_0004.jpg\": -1,\n"
                                 "    \"IMG_0006.heic\": 4\n"
                                 "  }\n}\n"));
  // Without the flag the output is today's: no selects are read.
  const CliRun plain = cli("match --json selects raw");
  EXPECT_THAT(plain.out, testing::Not(HasSubstr("selectRatings")));
  EXPECT_EQ(plain.out.substr(0, plain.out.size() - 3),
            run.out.substr(0, run.out.find(",\n  \"selectRatings\"")));
}

TEST_F(FromSelectsCommandTest, RateJsonTellsWhereEachRatingCameFrom) {
  const CliRun run = cli("rate --from-selects --rating 2 --json selects raw");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string raw = (folder.path() / "raw/").string();
  const auto entry = [&](const char* name, const char* rating, const char* from) {
    return "{\"file\": \"" + raw + name + "\", \"rating\": " + rating + ", \"from\": \"" + from +
           "\"}";
  };
  EXPECT_THAT(run.out, HasSubstr("  \"appliedRatings\": [\n    " +
                                 entry("IMG_0001.CR2", "5", "select") + ",\n    " +
                                 entry("IMG_0002.CR2", "2", "select") + ",\n    " +
                                 entry("IMG_0003.CR2", "2", "chosen") + ",\n    " +
                                 entry("IMG_0004.CR2", "null", "leftAlone") + ",\n    " +
                                 entry("IMG_0005.CR2", "2", "chosen") + ",\n    " +
                                 entry("IMG_0006.CR2", "4", "select") + ",\n    " +
                                 entry("IMG_0007.CR2", "2", "chosen") + "\n  ],\n"));
  EXPECT_THAT(run.out, HasSubstr("\"resultMessage\": \"5 rated. 1 already rated this high or "
                                 "higher.\\n1 left alone: rejected in the selects.\""));
  EXPECT_EQ(sidecarRatingsByExiftool((folder.path() / "raw").string()),
            "IMG_0001.xmp\t5\nIMG_0002.xmp\t3\nIMG_0003.xmp\t2\nIMG_0005.xmp\t2\n"
            "IMG_0006.xmp\t4\nIMG_0007.xmp\t2\n");

  // Again without the flag: every file takes 3, the left-alone one too, and
  // no own rating lowers what the first run wrote.
  const CliRun plain = cli("rate --rating 3 selects raw");
  EXPECT_EQ(plain.out, "4 rated. 3 already rated this high or higher.\n");
}

// The undo file takes each file's own rating back like any other; the dry
// run previews one rating for all, so it refuses the flag before matching.
TEST_F(FromSelectsCommandTest, AnUndoFileTakesBackTheOwnRatingsAndTheDryRunRefusesThem) {
  const std::string rawFolder = (folder.path() / "raw").string();
  const std::string before = sidecarRatingsByExiftool(rawFolder);
  const CliRun run = cli("rate --from-selects --undo-file u --rating 2 selects raw");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(sidecarRatingsByExiftool(rawFolder),
            "IMG_0001.xmp\t5\nIMG_0002.xmp\t3\nIMG_0003.xmp\t2\nIMG_0005.xmp\t2\n"
            "IMG_0006.xmp\t4\nIMG_0007.xmp\t2\n");
  const CliRun undo = cli("undo u");
  ASSERT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(sidecarRatingsByExiftool(rawFolder), before);

  const CliRun dry = cli("rate --dry-run --from-selects --rating 2 selects raw");
  EXPECT_EQ(dry.exitCode, 2);
  EXPECT_THAT(dry.err, HasSubstr("--dry-run previews one rating, so it takes no --from-selects"));
  EXPECT_EQ(sidecarRatingsByExiftool(rawFolder), before);
}

} // namespace
} // namespace quillmere
