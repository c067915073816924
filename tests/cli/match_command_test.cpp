/*
 * Runs the command line tool on a small tree of selects and RAW files and compares exit codes and
 * output with exact text or fragments. The fixture builds the tree afresh for each test, and its
 * file names are chosen to exercise matching, ordering and escaping together. The usage cases
 * reuse that tree, so valid folders are at hand and the arguments alone cause the failure. The
 * last test changes folder permissions and has to put them back.
 */
#include "core/platform/confinement.h"
#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/temp_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmere {
namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testing_support::CliRun;
using testing_support::runCli;
using testing_support::TempTree;

class MatchCommandTest : public testing::Test {
protected:
  MatchCommandTest() {
    // Three of the seven selects have a partner: IMG_0001-Edit once cut at the hyphen, Cafe with a
    // combining accent against the precomposed letter, and the name starting with byte FF despite
    // its different case. The only partner of zz.tif lies in a hidden folder and must not count.
    // The literals after \xFF are split because D and d are hex digits and would otherwise be read
    // as part of the escape.
    tree.files({"shoot/selects/IMG_0001-Edit.jpg", "shoot/selects/B\"quote\".JPG",
                "shoot/selects/Cafe\xCC\x81.png",
                "shoot/selects/\xFF"
                "DSC.jpg",
                "shoot/selects/zz.tif", "shoot/selects/tab\there.jpg", "shoot/selects/ctl\x01.jpg",
                "shoot/raw/2024/IMG_0001.CR2", "shoot/raw/2024/IMG_0001.xmp",
                "shoot/raw/Caf\xC3\xA9.NEF",
                "shoot/raw/\xFF"
                "dsc.DNG",
                "shoot/raw/.trash/zz.CR2"});
  }
  TempTree tree;
};

TEST_F(MatchCommandTest, JsonNamesEveryFileAndEscapesForeignBytes) {
  // The RAW folder is passed as ./raw/, yet the paths are expected under the full folder path with
  // no trace of the dot.
  const CliRun run = runCli(tree, tree.path("shoot"), "match --json selects ./raw/");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string raw = tree.path("shoot/raw/");
  EXPECT_EQ(run.out, "{\n"
                     "  \"matchedCount\": 3,\n"
                     "  \"notFoundCount\": 4,\n"
                     "  \"unmatchedFiles\": [\n"
                     "    \"B\\\"quote\\\".JPG\",\n"
                     "    \"ctl\\u0001.jpg\",\n"
                     "    \"tab\\there.jpg\",\n"
                     "    \"zz.tif\"\n"
                     "  ],\n"
                     "  \"matchedRAWs\": [\n"
                     "    \"" +
                         raw +
                         "Caf\xC3\xA9.NEF\",\n"
                         "    \"" +
                         raw +
                         "2024/IMG_0001.CR2\",\n"
                         "    \"" +
                         raw +
                         "\\uEFFFdsc.DNG\"\n"
                         "  ]\n"
                         "}\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(MatchCommandTest, TextListsCountsThenRawFilesThenNotFoundNames) {
  const CliRun run = runCli(tree, tree.root(), "match shoot/selects shoot/raw");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string raw = tree.path("shoot/raw/");
  // Same matches and order as in the JSON test, but names are written byte for byte: the quote,
  // the tab, the control character and the byte FF all stay unescaped.
  EXPECT_EQ(run.out, "Matched: 3\nNot found: 4\n\nMatched RAW files:\n" + raw +
                         "Caf\xC3\xA9.NEF\n" + raw + "2024/IMG_0001.CR2\n" + raw +
                         "\xFF"
                         "dsc.DNG\n" +
                         "\nNot found:\nB\"quote\".JPG\nctl\x01.jpg\ntab\there.jpg\nzz.tif\n");
}

// The arguments are what follows the program name; the message is a fragment that must occur in
// the error output.
struct UsageCase {
  const char* arguments;
  const char* message;
};

class MatchUsageTest : public MatchCommandTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(MatchUsageTest, ExitsWithTwoAndOneLineNamingTheProblem) {
  // An ordinary file, so that the "not a folder" case differs from the one where the path does not
  // exist.
  tree.file("shoot/notes.txt");
  const CliRun run = runCli(tree, tree.path("shoot"), GetParam().arguments);
  EXPECT_EQ(run.exitCode, 2);
  // Standard output must stay empty on a usage error, so that the message is found on the error
  // stream only.
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, StartsWith("quillmere-cli"));
  EXPECT_THAT(run.err, HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, MatchUsageTest,
    testing::Values(UsageCase{"", "missing command"},
                    UsageCase{"rerate 5", "unknown command rerate"},
                    UsageCase{"match selects", "expected SELECTS_FOLDER and RAW_FOLDER"},
                    UsageCase{"match --fast selects raw", "unknown option --fast"},
                    UsageCase{"match selects missing", "no such folder: missing"},
                    UsageCase{"match notes.txt raw", "not a folder: notes.txt"},
                    UsageCase{"match selects raw extra",
                              "expected SELECTS_FOLDER and RAW_FOLDER"}));

// Help that was asked for goes to standard output with exit code 0, unlike the usage errors above.
TEST_F(MatchCommandTest, HelpAndVersionSucceed) {
  const CliRun help = runCli(tree, tree.root(), "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.out, HasSubstr("match [--json] SELECTS_FOLDER RAW_FOLDER"));
  const CliRun matchHelp = runCli(tree, tree.root(), "match --help");
  EXPECT_EQ(matchHelp.exitCode, 0);
  EXPECT_THAT(matchHelp.out, HasSubstr("\\uEFxx"));
  const CliRun version = runCli(tree, tree.root(), "--version");
  EXPECT_EQ(version.exitCode, 0);
  // The second line is computed in the test process, so the expectation follows the machine the
  // test runs on instead of a fixed text.
  EXPECT_EQ(version.out,
            "quillmere-cli " QUILLMERE_VERSION "\n" + confinementDescription() + "\n");
}

// A listing error makes scanSelects() fail, and matchSelects() answers that with a default result.
// The command is therefore expected to succeed with zero counts and empty lists, not to report an
// error.
TEST_F(MatchCommandTest, ASelectsFolderThatCannotBeListedGivesTheEmptyResult) {
  namespace fs = std::filesystem;
  CliRun run;
  if (testing_support::canRunUnprivileged()) {
    // Permissions do not bind the superuser: the command runs as nobody, who
    // may pass through the selects folder but not list it.
    fs::permissions(tree.root(),
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // Execute without read lets others enter the folder but not list its names, which is the
    // failure wanted here.
    fs::permissions(tree.path("shoot/selects"), fs::perms::owner_all | fs::perms::others_exec);
    testing_support::ChildOptions options;
    options.user = testing_support::kNobody;
    options.stdoutPath = tree.path("stdout.txt");
    run.exitCode = testing_support::waitForExit(testing_support::spawnProgram(
        QUILLMERE_CLI_PATH, {"match", "--json", tree.path("shoot/selects"), tree.path("shoot/raw")},
        options));
    // This exit code means the child never got as far as running the tool, so there is no result
    // to judge.
    if (run.exitCode == testing_support::kChildSetupFailed)
      GTEST_SKIP() << "the unprivileged user cannot run the command line tool here";
    run.out = testing_support::fileContents(options.stdoutPath);
  } else {
    // Without a user to switch to, the owner's own read permission is taken away, leaving just the
    // right to enter.
    fs::permissions(tree.path("shoot/selects"), fs::perms::owner_exec);
    run = runCli(tree, tree.path("shoot"), "match --json selects raw");
  }
  // Restored before the expectations, since listing and deleting the folder's entries needs the
  // read and write permissions again.
  fs::permissions(tree.path("shoot/selects"), fs::perms::owner_all);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "{\n  \"matchedCount\": 0,\n  \"notFoundCount\": 0,\n"
                     "  \"unmatchedFiles\": [],\n  \"matchedRAWs\": []\n}\n");
}

} // namespace
} // namespace quillmere
