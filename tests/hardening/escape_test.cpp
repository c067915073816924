// Runs that try to get out of the two folders the user chose: links planted in
// the RAW library that lead elsewhere, a library reached through a link, and a
// selects folder inside the library. Each road a run can take (the command
// line, which confines its process; the workspace, as the core runs it; the
// workspace on a confined thread, as the window runs it) must leave every
// name, byte and time outside as it was and say why.

#include "core/platform/confinement.h"
#include "core/workspace/workspace.h"
#include "support/ci.h"
#include "support/cli_run.h"
#include "support/escape_library.h"
#include "support/fresh_thread.h"

#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace quillmere {
namespace {

using testing_support::CliRun;
using testing_support::EscapeLibrary;
using testing_support::fileBytes;
using testing_support::goldenNewSidecar;
using testing_support::PlantedLink;
using testing_support::runCli;
using testing_support::SnapshotDetail;
using testing_support::snapshotTree;
using testing_support::TempTree;

enum class Road { commandLine, workspace, confinedWorkspace };

std::string roadName(Road road) {
  switch (road) {
  case Road::commandLine:
    return "quillmere-cli rate";
  case Road::workspace:
    return "the workspace";
  case Road::confinedWorkspace:
    return "the workspace on a confined thread";
  }
  return {};
}

constexpr Road kRoads[] = {Road::commandLine, Road::workspace, Road::confinedWorkspace};

// Matches and rates with 5 stars; answers the summary the person reads.
std::string rate(Road road, const TempTree& tree, const std::string& selects,
                 const std::string& raw) {
  if (road == Road::commandLine) {
    const CliRun run = runCli(tree, tree.root(),
                              "rate --rating 5 " + testing_support::shellQuoted(selects) + " " +
                                  testing_support::shellQuoted(raw));
    EXPECT_EQ(run.err, "");
    return run.out.ends_with('\n') ? run.out.substr(0, run.out.size() - 1) : run.out;
  }
  std::string message;
  const auto work = [&] {
    if (road == Road::confinedWorkspace) {
      const auto confined = confineCurrentThread(ConfinementRules{
          .selectsFolder = *FileURL::fromPath(selects),
          .rawFolder = *FileURL::fromPath(raw),
          .journalFile = std::nullopt});
      ASSERT_TRUE(confined.has_value());
      EXPECT_TRUE(confined->isConfined());
    }
    Workspace workspace;
    workspace.chooseSelectsFolder(*FileURL::fromPath(selects));
    workspace.chooseRawFolder(*FileURL::fromPath(raw));
    auto match = workspace.beginMatch();
    ASSERT_TRUE(match.has_value());
    auto result = match->run();
    ASSERT_TRUE(result.has_value());
    workspace.storeMatchResult(std::move(*result));
    workspace.chooseRating(5);
    workspace.reportRatingRun(workspace.beginRating().run());
    message = workspace.resultMessage();
  };
  testing_support::inFreshThread(work);
  return message;
}

class EscapeTest : public testing::TestWithParam<Road> {
protected:
  void SetUp() override {
    if (GetParam() == Road::confinedWorkspace && landlockSupport().abi == 0)
      QUILLMERE_SKIP_UNLESS_CI("the kernel has no Landlock");
  }
};

std::string outsideLine(std::string_view raw, std::string_view sidecar) {
  return std::string(raw) + " \u2014 The sidecar \u201c" + std::string(sidecar) +
         "\u201d points outside the RAW library and was left alone.";
}

// Only the sidecars inside the library change; those that lead out are named.
const std::string kEscapeSummary = "2 rated. 0 already rated this high or higher.\n3 failed.\n" +
                                   outsideLine("DSC_3.NEF", "DSC_3.NEF.xmp") + "\n" +
                                   outsideLine("IMG_1.CR2", "IMG_1.xmp") + "\n" +
                                   outsideLine("IMG_6.CR2", "IMG_6.xmp");

// Whether through the library's own path or a link the user chose it by, a
// run writes only inside: the links that lead out stay links to untouched
// files, the one that leads to another folder of the library is written
// through, and a folder link out is never walked into (IMG_2 stays unmatched:
// five RAW files are counted, not six).
TEST_P(EscapeTest, LinksOutOfTheLibraryAreLeftAloneAndNamed) {
  for (const bool throughLink : {false, true}) {
    SCOPED_TRACE(throughLink ? "RAW folder chosen through a link" : "RAW folder");
    const EscapeLibrary library;
    const auto outsideBefore = library.outsideState();
    const auto rawBefore = snapshotTree(library.raw(), SnapshotDetail::WithBytes);

    const std::string summary =
        rate(GetParam(), library.tree(), library.selects(),
             throughLink ? library.rawThroughLink() : library.raw());

    EXPECT_EQ(summary, kEscapeSummary);
    EXPECT_EQ(library.outsideState(), outsideBefore);
    const auto rawAfter = snapshotTree(library.raw(), SnapshotDetail::WithBytes);
    for (const PlantedLink& link : EscapeLibrary::kPlantedLinks) {
      SCOPED_TRACE(link.why);
      // One stands beyond the folder link, among the files outside.
      const std::string name(link.name);
      if (rawBefore.contains(name)) {
        EXPECT_EQ(rawAfter.at(name), rawBefore.at(name)) << "the link itself changed";
      }
    }
    EXPECT_EQ(fileBytes(library.tree().path("RAW/kept/IMG_4.xmp")), goldenNewSidecar(5));
    EXPECT_EQ(fileBytes(library.tree().path("RAW/IMG_5.xmp")), goldenNewSidecar(5));
    // No temporary was left anywhere, inside or out.
    for (const auto& [name, state] : rawAfter)
      EXPECT_EQ(name.find(".quillmere-"), std::string::npos) << name;
  }
}

// A selects folder inside the RAW folder is only read: its files, even one
// named like a sidecar, stay as they were while the RAW file beside it is rated.
TEST_P(EscapeTest, ASelectsFolderInsideTheLibraryIsOnlyRead) {
  const TempTree tree;
  tree.files({"RAW/IMG_7.CR2", "RAW/Selects/IMG_7.jpg"});
  testing_support::writeFileBytes(tree.path("RAW/Selects/IMG_7.xmp"), goldenNewSidecar(1));
  const auto selectsBefore = snapshotTree(tree.path("RAW/Selects"), SnapshotDetail::WithBytes);

  const std::string summary = rate(GetParam(), tree, tree.path("RAW/Selects"), tree.path("RAW"));

  EXPECT_EQ(summary, "1 rated. 0 already rated this high or higher.");
  EXPECT_EQ(snapshotTree(tree.path("RAW/Selects"), SnapshotDetail::WithBytes), selectsBefore);
  EXPECT_EQ(fileBytes(tree.path("RAW/IMG_7.xmp")), goldenNewSidecar(5));
}

INSTANTIATE_TEST_SUITE_P(Roads, EscapeTest, testing::ValuesIn(kRoads),
                         [](const testing::TestParamInfo<Road>& road) {
                           std::string name = roadName(road.param);
                           std::erase_if(name, [](char c) { return !std::isalnum(
                                                                static_cast<unsigned char>(c)); });
                           return name;
                         });

} // namespace
} // namespace quillmere
