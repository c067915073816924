/*
 * Runs the command line tool's rating command in a scratch tree and pins its exit code, its two
 * output streams and the sidecar files it leaves behind. The fixture builds one tree in which the
 * four pictures match four RAW files that are due for different outcomes, and each test adjusts
 * that tree before its run. Exit code 0 stands for a complete run, 1 for a run in which some file
 * failed, and 2 for arguments that were refused before any work. Expected texts are compared down
 * to punctuation, so a change of wording in the tool shows up here.
 */
#include "support/cli_run.h"
#include "support/temp_tree.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

using testing::HasSubstr;
using testing_support::CliRun;
using testing_support::fileContents;
using testing_support::runCli;
using testing_support::TempTree;

// A complete sidecar that already holds five stars, the top of the accepted range, so no requested
// rating can exceed it. It is also the reference for checking that a kept file was not rewritten.
constexpr const char* kRatedFive =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"5\"/>"
    "</rdf:RDF></x:xmpmeta>";

class RateCommandTest : public testing::Test {
protected:
  RateCommandTest() {
    // B-Edit.jpg still pairs with B.NEF, and A.CR2 lies one folder deeper than the others, so a
    // matched count of 4 needs both suffix handling and a search below the top level.
    tree.files({"selects/A.jpg", "selects/B-Edit.jpg", "selects/C.jpg", "selects/D.jpg",
                "raw/2024/A.CR2", "raw/B.NEF", "raw/C.ARW", "raw/D.DNG"});
    // Binary mode keeps the bytes exactly as given. The unnamed stream closes at the end of the
    // statement, so the content is on file before a test starts the tool.
    std::ofstream(tree.path("raw/B.xmp"), std::ios::binary) << kRatedFive;
    // A folder where D's sidecar would go makes reading it fail, which gives a failure without
    // relying on file permissions. Tests that want a clean run must remove it first.
    tree.folder("raw/D.xmp");
  }

  [[nodiscard]] bool exists(std::string_view relative) const {
    return std::filesystem::exists(tree.path(relative));
  }

  TempTree tree;
};

// With a rating of 3, A is created, B is kept at 5, and C and D fail, which gives 1 rated, 1
// already rated and 2 failed. Partial failure leads to exit code 1, yet the full report still goes
// to standard output.
TEST_F(RateCommandTest, JsonReportsEveryOutcomeAndTheSummary) {
  // darktable keeps C.ARW.xmp, and this one cannot be updated safely.
  std::ofstream(tree.path("raw/C.ARW.xmp"), std::ios::binary) << "<!DOCTYPE x>" << kRatedFive;
  const CliRun run = runCli(tree, tree.root(), "rate --rating 3 --json selects raw");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string raw = tree.path("raw/");
  // The doubled backslashes are meant: this text is compared inside a JSON string, where a line
  // break appears as an escape. The literal is split before "D.xmp" because D is a hex digit and
  // would otherwise be read as part of the preceding escape.
  const std::string summary = "1 rated. 1 already rated this high or higher.\\n2 failed.\\n"
                              "C.ARW \xE2\x80\x94 C.ARW.xmp: This XMP document cannot be "
                              "safely updated.\\n"
                              "D.DNG \xE2\x80\x94 The file \xE2\x80\x9C"
                              "D.xmp\xE2\x80\x9D "
                              "couldn\xE2\x80\x99t be opened because it is a folder.";
  // Comparing the whole output fixes key order, indentation and the order of the files, not just
  // the values.
  EXPECT_EQ(run.out, "{\n"
                     "  \"matchedCount\": 4,\n"
                     "  \"notFoundCount\": 0,\n"
                     "  \"unmatchedFiles\": [],\n"
                     "  \"matchedRAWs\": [\n"
                     "    \"" +
                         raw +
                         "2024/A.CR2\",\n"
                         "    \"" +
                         raw +
                         "B.NEF\",\n"
                         "    \"" +
                         raw +
                         "C.ARW\",\n"
                         "    \"" +
                         raw +
                         "D.DNG\"\n"
                         "  ],\n"
                         "  \"rated\": 1,\n"
                         "  \"alreadyRated\": 1,\n"
                         "  \"failures\": [\n"
                         "    {\"file\": \"" +
                         raw + "C.ARW\", \"sidecar\": \"" + raw +
                         "C.ARW.xmp\", \"message\": \"This XMP document cannot be safely "
                         "updated.\"},\n"
                         "    {\"file\": \"" +
                         raw + "D.DNG\", \"sidecar\": \"" + raw +
                         "D.xmp\", \"message\": \"The file \xE2\x80\x9C"
                         "D.xmp\xE2\x80\x9D "
                         "couldn\xE2\x80\x99t be opened because it is a folder.\"}\n"
                         "  ],\n"
                         "  \"resultMessage\": \"" +
                         summary +
                         "\"\n"
                         "}\n");
  EXPECT_EQ(fileContents(tree.path("raw/B.xmp")), kRatedFive);
  EXPECT_THAT(fileContents(tree.path("raw/2024/A.xmp")), HasSubstr("xmp:Rating=\"3\""));
  // C counts as failed because of C.ARW.xmp, but its other sidecar, C.xmp, is written all the
  // same. One bad sidecar does not hold back its neighbour.
  EXPECT_THAT(fileContents(tree.path("raw/C.xmp")), HasSubstr("xmp:Rating=\"3\""));
}

// Without the blocking folder, a rating of 4 applies to A, C and D while B stays at 5. The second
// run asks for 2, which is below all four, so ratings are never lowered here. The two runs also
// cover both spellings, with an equals sign and with a space.
TEST_F(RateCommandTest, PrintsTheSummaryAndRerunsFindTheWorkDone) {
  tree.remove("raw/D.xmp");
  const CliRun first = runCli(tree, tree.root(), "rate --rating=4 selects raw");
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out, "3 rated. 1 already rated this high or higher.\n");
  EXPECT_EQ(first.err, "") << "progress is for terminals only";

  const CliRun second = runCli(tree, tree.root(), "rate --rating 2 selects raw");
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out, "0 rated. 4 already rated this high or higher.\n");
}

TEST_F(RateCommandTest, UsageErrorsTouchNothing) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  const Case cases[] = {
      {"rate --rating 0 selects raw", "Choose a rating from 1 to 5.\n"},
      {"rate --rating 6 selects raw", "Choose a rating from 1 to 5.\n"},
      {"rate --rating -1 selects raw", "Choose a rating from 1 to 5.\n"},
      {"rate --rating three selects raw", "Choose a rating from 1 to 5.\n"},
      {"rate --rating 3x selects raw", "Choose a rating from 1 to 5.\n"},
      {"rate selects raw", "--rating N is required"},
      {"rate --rating 3 selects", "expected SELECTS_FOLDER and RAW_FOLDER"},
      {"rate --rating 3 selects missing", "missing"},
      {"rate --rating", "--rating needs a number"},
  };
  // All cases share one tree, so the file checks after the loop cover the whole series. The
  // arguments are added to each expectation to tell which case failed.
  for (const Case& c : cases) {
    const CliRun run = runCli(tree, tree.root(), c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.arguments;
    EXPECT_EQ(run.out, "") << c.arguments;
  }
  // A and C have no sidecar at the start and would gain one in a successful run, so they are the
  // files that would reveal a write.
  EXPECT_FALSE(exists("raw/2024/A.xmp"));
  EXPECT_FALSE(exists("raw/C.xmp"));
}

// A dry run still ends with 1 when a planned file would fail, here D. No C.ARW.xmp exists in this
// test, so C is planned as a creation and the rated count is 2.
TEST_F(RateCommandTest, DryRunJsonPlansEverySidecarInListOrderAndWritesNothing) {
  const CliRun run = runCli(tree, tree.root(), "rate --dry-run --rating 3 --json selects raw");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::string raw = tree.path("raw/");
  // "from" is null where no rating could be read, and "to" repeats the requested rating even for
  // B, which is kept at 5.
  EXPECT_THAT(run.out,
              HasSubstr("  \"plan\": [\n"
                        "    {\"file\": \"" + raw + "2024/A.CR2\", \"sidecar\": \"" + raw +
                        "2024/A.xmp\", \"action\": \"create\", \"from\": null, \"to\": 3, "
                        "\"message\": null},\n"
                        "    {\"file\": \"" + raw + "B.NEF\", \"sidecar\": \"" + raw +
                        "B.xmp\", \"action\": \"keep\", \"from\": 5, \"to\": 3, \"message\": null},\n"
                        "    {\"file\": \"" + raw + "C.ARW\", \"sidecar\": \"" + raw +
                        "C.xmp\", \"action\": \"create\", \"from\": null, \"to\": 3, "
                        "\"message\": null},\n"
                        "    {\"file\": \"" + raw + "D.DNG\", \"sidecar\": \"" + raw +
                        "D.xmp\", \"action\": \"fail\", \"from\": null, \"to\": 3, \"message\": "
                        "\"The file \xE2\x80\x9C" "D.xmp\xE2\x80\x9D couldn\xE2\x80\x99t be opened "
                        "because it is a folder.\"}\n"
                        "  ],\n"
                        "  \"rated\": 2,\n"
                        "  \"alreadyRated\": 1,\n"));
  EXPECT_FALSE(exists("raw/2024/A.xmp"));
  EXPECT_FALSE(exists("raw/C.xmp"));

  // A dry run has nothing to undo, so combining the two options is a usage error, and the undo
  // file must not be created either.
  const CliRun both = runCli(tree, tree.root(), "rate --dry-run --undo-file u --rating 3 selects raw");
  EXPECT_EQ(both.exitCode, 2);
  EXPECT_FALSE(exists("u"));
}

} // namespace
} // namespace quillmere
