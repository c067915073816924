// The real darktable judges what a rating run leaves. It imports folders the
// way a photographer's darktable does, keeping its own DSC_0001.NEF.xmp
// sidecars, and reports the ratings it then shows; those sidecars, made fresh
// on every run, are also the fixtures of the byte-exact checks.

#include "core/sidecar/rating_run.h"
#include "darktable_session.h"
#include "sidecar_edit_oracle.h"
#include "support/ci.h"
#include "support/cli_run.h"
#include "support/rated_selects.h"
#include "support/temp_folder.h"
#include "support/temp_tree.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using testing_support::DarktableLibrary;
using testing_support::DarktableSession;
using testing_support::disallowedEdit;
using testing_support::fileContents;
using testing_support::runCli;
using testing_support::TempTree;
namespace fs = std::filesystem;

// Every regular file below \p folder, by path relative to it, with its bytes.
std::map<std::string, std::string> contentsBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), folder).string()] = fileContents(entry.path().string());
  return files;
}

// Empty when \p now is \p old with only its rating set to \p digit.
std::string notOnlyTheRating(const std::string& old, const std::string& now, char digit) {
  if (now == old)
    return "unchanged";
  if (auto wrong = disallowedEdit(old, now, digit); !wrong.empty())
    return wrong;
  if (now.find(std::string("xmp:Rating=\"") + digit + "\"") == std::string::npos)
    return "the new rating is missing";
  return {};
}

class DarktableTest : public testing::Test {
protected:
  void SetUp() override {
    if (DarktableSession::isInstalled())
      return;
    if (std::getenv("CI") != nullptr)
      FAIL() << "darktable-cli cannot be run; scripts/install-deps.sh installs darktable";
    GTEST_SKIP() << "darktable is not installed";
  }

  // RAW placeholders (darktable imports any bytes with a RAW extension) and,
  // for each, a select of the same name.
  void addRawFiles(const std::vector<std::string>& raws) const {
    tree.folder("selects");
    for (const auto& raw : raws) {
      tree.folder(fs::path(raw).parent_path().string());
      std::ofstream(tree.path(raw)) << "raw";
      std::ofstream(tree.path("selects/" + fs::path(raw).stem().string() + ".jpg")) << "jpg";
    }
  }

  // A darktable session that first imports \p raws, each then at
  // images['NAME.EXT'] for \p lua.
  [[nodiscard]] DarktableLibrary importInDarktable(const std::vector<std::string>& raws,
                                                   const std::string& lua = {}) const {
    std::string script = "local images = {}\n";
    for (const auto& raw : raws)
      script += "images['" + fs::path(raw).filename().string() + "'] = import('" +
                tree.path(raw) + "')\n";
    std::string error;
    auto library = DarktableSession().run(tree.root(), script + lua, error);
    EXPECT_EQ(error, "");
    return library;
  }

  TempTree tree;
};

// Selects rated in a viewer (by exiftool here): darktable, importing the RAW
// folder afresh, shows each RAW file its selects' own rating, the chosen
// stars where they had none, and its own default where one was rejected.
TEST_F(DarktableTest, ShowsEachSelectsOwnRatingAfterARunFromTheSelects) {
  const testing_support::TempFolder shoot;
  const std::string problem = testing_support::makeRatedSelects(shoot);
  if (!problem.empty())
    QUILLMERE_SKIP_UNLESS_CI(problem);
  const auto run = runCli(tree, shoot.path().string(), "rate --from-selects --rating 2 selects raw");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "5 rated. 1 already rated this high or higher.\n"
                     "1 left alone: rejected in the selects.\n");
  std::string script;
  for (int i = 1; i <= 7; ++i)
    script += "import('" + (shoot.path() / ("raw/IMG_000" + std::to_string(i) + ".CR2")).string() +
              "')\n";
  std::string error;
  const DarktableLibrary library = DarktableSession().run(shoot.path().string(), script, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(library, (DarktableLibrary{{"raw/IMG_0001.CR2", {{0, 5}}},
                                       {"raw/IMG_0002.CR2", {{0, 3}}},
                                       {"raw/IMG_0003.CR2", {{0, 2}}},
                                       {"raw/IMG_0004.CR2", {{0, 1}}},
                                       {"raw/IMG_0005.CR2", {{0, 2}}},
                                       {"raw/IMG_0006.CR2", {{0, 4}}},
                                       {"raw/IMG_0007.CR2", {{0, 2}}}}));
}

// The photographer imported the folder in darktable, which wrote its
// sidecars; one picture was raised to 5 stars there, another got a title,
// keywords and colour labels, a third a second version. darktable then reads
// only NAME.EXT.xmp, so the run must reach it; a folder darktable never saw
// still shows the rating through NAME.xmp on its first import.
TEST_F(DarktableTest, ShowsTheRatingsOfARunInFoldersItImportedAndInNewOnes) {
  const std::vector<std::string> seen = {"raw/seen/DSC_0001.NEF", "raw/seen/DSC_0002.NEF",
                                         "raw/seen/DSC_0003.CR2", "raw/seen/DSC_0004.NEF"};
  const std::vector<std::string> unseen = {"raw/new/DSC_0101.NEF", "raw/new/DSC_0102.ARW"};
  addRawFiles(seen);
  addRawFiles(unseen);

  const DarktableLibrary imported =
      importInDarktable(seen, "images['DSC_0002.NEF'].rating = 5\n"
                              "local titled = images['DSC_0001.NEF']\n"
                              "titled.title = 'Bride & groom <first> \"dance\"'\n"
                              "titled.description = 'Caf\u00e9 \u2014 na\u00efve'\n"
                              "titled.red = true\n"
                              "titled.blue = true\n"
                              "dt.tags.attach(dt.tags.create('wedding|ceremony'), titled)\n"
                              "images['DSC_0004.NEF']:duplicate().rating = 2\n");
  ASSERT_EQ(imported, (DarktableLibrary{{"raw/seen/DSC_0001.NEF", {{0, 1}}},
                                        {"raw/seen/DSC_0002.NEF", {{0, 5}}},
                                        {"raw/seen/DSC_0003.CR2", {{0, 1}}},
                                        {"raw/seen/DSC_0004.NEF", {{0, 1}, {1, 2}}}}));
  const auto before = contentsBelow(tree.path("raw"));
  ASSERT_TRUE(before.contains("seen/DSC_0004_01.NEF.xmp")) << "darktable kept no sidecars";

  const auto run = runCli(tree, tree.root(), "rate --rating 4 selects raw");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "6 rated. 0 already rated this high or higher.\n");

  // darktable's sidecars change only in their rating, and only where it was
  // lower; the second version and the new folder keep what they had.
  const auto after = contentsBelow(tree.path("raw"));
  for (const char* raised : {"seen/DSC_0001.NEF.xmp", "seen/DSC_0003.CR2.xmp",
                             "seen/DSC_0004.NEF.xmp"})
    EXPECT_EQ(notOnlyTheRating(before.at(raised), after.at(raised), '4'), "") << raised;
  for (const char* kept : {"seen/DSC_0002.NEF.xmp", "seen/DSC_0004_01.NEF.xmp"})
    EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
  std::map<std::string, std::string> added;
  for (const auto& [path, bytes] : after)
    if (!before.contains(path))
      added[path] = bytes;
  std::vector<std::string> addedNames;
  for (const auto& entry : added)
    addedNames.push_back(entry.first);
  EXPECT_EQ(addedNames, (std::vector<std::string>{"new/DSC_0101.xmp", "new/DSC_0102.xmp",
                                                  "seen/DSC_0001.xmp", "seen/DSC_0002.xmp",
                                                  "seen/DSC_0003.xmp", "seen/DSC_0004.xmp"}));

  std::vector<std::string> everything = seen;
  everything.insert(everything.end(), unseen.begin(), unseen.end());
  EXPECT_EQ(importInDarktable(everything),
            (DarktableLibrary{{"raw/new/DSC_0101.NEF", {{0, 4}}},
                              {"raw/new/DSC_0102.ARW", {{0, 4}}},
                              {"raw/seen/DSC_0001.NEF", {{0, 4}}},
                              {"raw/seen/DSC_0002.NEF", {{0, 5}}},
                              {"raw/seen/DSC_0003.CR2", {{0, 4}}},
                              {"raw/seen/DSC_0004.NEF", {{0, 4}, {1, 2}}}}));

  // darktable rewrote its sidecars on import, and made them for the new
  // folder; a lower rating now finds every picture rated.
  const auto again = runCli(tree, tree.root(), "rate --rating 3 selects raw");
  EXPECT_EQ(again.out, "0 rated. 6 already rated this high or higher.\n");
}

// Sidecars as darktable writes them for a rejected picture, no stars, one to
// five stars, a title with markup characters, keywords and colour labels, and
// a second version: each rating is written into a copy of them, every byte
// but the rating must stay, and darktable must read the new rating back.
TEST_F(DarktableTest, EditsOfItsOwnSidecarsChangeOnlyTheRatingAndItReadsThem) {
  const std::map<std::string, int> made = {{"R_rejected.NEF", -1}, {"R_0.NEF", 0}, {"R_1.NEF", 1},
                                           {"R_2.CR2", 2},         {"R_3.ARW", 3}, {"R_5.NEF", 5}};
  std::vector<std::string> raws;
  for (const auto& entry : made)
    raws.push_back("made/" + entry.first);
  addRawFiles(raws);
  std::string lua;
  for (const auto& [name, rating] : made)
    lua += "images['" + name + "'].rating = " + std::to_string(rating) + "\n";
  lua += "local rich = images['R_1.NEF']\n"
         "rich.title = '<b>&amp;</b> \"quoted\" \\'single\\''\n"
         "rich.description = 'Zo\u00eb \u00e0 la plage \U0001F4F7'\n"
         "rich.green = true\n"
         "dt.tags.attach(dt.tags.create('people|Zo\u00eb'), rich)\n"
         "images['R_3.ARW']:duplicate().rating = 1\n";
  const DarktableLibrary imported = importInDarktable(raws, lua);
  ASSERT_EQ(imported.size(), made.size());
  const auto sidecars = contentsBelow(tree.path("made"));
  ASSERT_TRUE(sidecars.contains("R_3_01.ARW.xmp")) << "darktable kept no sidecars";

  DarktableLibrary expected;
  std::vector<std::string> copies;
  for (int rating = 1; rating <= 5; ++rating) {
    const std::string folder = "r" + std::to_string(rating);
    SCOPED_TRACE(folder);
    fs::copy(tree.path("made"), tree.path(folder), fs::copy_options::recursive);
    std::vector<FileURL> files;
    for (const auto& [name, old] : made) {
      files.push_back(tree.url(folder + "/" + name));
      copies.push_back(folder + "/" + name);
      expected[folder + "/" + name][0] = std::max(old, rating);
    }
    expected[folder + "/R_3.ARW"][1] = 1;

    const RatingRunResult result = rateFiles(rating, files);
    EXPECT_EQ(result.failures, std::vector<RatingFailure>{});
    const char digit = static_cast<char>('0' + rating);
    for (const auto& [name, old] : made) {
      const std::string sidecar = name + ".xmp";
      const std::string now = fileContents(tree.path(folder + "/" + sidecar));
      if (old >= rating)
        EXPECT_EQ(now, sidecars.at(sidecar)) << sidecar;
      else
        EXPECT_EQ(notOnlyTheRating(sidecars.at(sidecar), now, digit), "") << sidecar;
    }
    EXPECT_EQ(fileContents(tree.path(folder + "/R_3_01.ARW.xmp")), sidecars.at("R_3_01.ARW.xmp"));
  }

  EXPECT_EQ(importInDarktable(copies), expected);
}

// A run recorded with --undo-file and undone gives darktable's sidecars back
// byte for byte, removes the NAME.xmp it created, and darktable, importing
// afresh, shows the ratings from before the run.
TEST_F(DarktableTest, ShowsTheOldRatingsAgainAfterAnUndo) {
  const std::vector<std::string> raws = {"raw/DSC_0001.NEF", "raw/DSC_0002.NEF",
                                         "raw/DSC_0003.CR2"};
  addRawFiles(raws);
  const DarktableLibrary imported = importInDarktable(raws, "images['DSC_0002.NEF'].rating = 5\n"
                                                            "images['DSC_0003.CR2'].rating = 2\n");
  ASSERT_EQ(imported, (DarktableLibrary{{"raw/DSC_0001.NEF", {{0, 1}}},
                                        {"raw/DSC_0002.NEF", {{0, 5}}},
                                        {"raw/DSC_0003.CR2", {{0, 2}}}}));
  const auto before = contentsBelow(tree.path("raw"));
  ASSERT_TRUE(before.contains("DSC_0001.NEF.xmp")) << "darktable kept no sidecars";

  const auto run = runCli(tree, tree.root(), "rate --rating 4 --undo-file run.undo selects raw");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_NE(contentsBelow(tree.path("raw")), before);
  const auto undo = runCli(tree, tree.root(), "undo run.undo");
  ASSERT_EQ(undo.exitCode, 0) << undo.err;
  EXPECT_EQ(undo.out, "2 restored. 3 created by the run removed.\n");
  EXPECT_EQ(contentsBelow(tree.path("raw")), before);
  EXPECT_EQ(importInDarktable(raws), imported);
}

} // namespace
} // namespace quillmere
