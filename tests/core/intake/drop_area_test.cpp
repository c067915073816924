/*
 * Checks how a drop area takes or refuses folders, and that access grants stay balanced while it
 * does so. Most tests drive the area against a counting platform with a made-up set of paths,
 * comparing how often grants were started, stopped and are still held. A successful drop replaces
 * the held folder, clears the error and then calls the owner, while a refusal sets an error and
 * leaves the earlier folder and grant alone. The last tests use real files and the local platform,
 * where no grants are given.
 */
#include "support/counting_intake_platform.h"
#include "core/intake/drop_area.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace quillmere {
namespace {

using Kind = CountingIntakePlatform::Kind;

// The path must be one that fromPath accepts, because its result is dereferenced at once. It need
// not exist on the platform, which the case of a vanished folder relies on.
DroppedURL file(const char* path) {
  return DroppedURL::fileLocation(*FileURL::fromPath(path));
}

class DropAreaTest : public testing::Test {
protected:
  // Registers one path for each kind the area has to tell apart. A path that is not added here,
  // such as /shoot/gone, counts as missing.
  DropAreaTest() {
    platform.add("/shoot/selects", Kind::Folder);
    platform.add("/shoot/raw", Kind::Folder);
    platform.add("/shoot/IMG_0001.jpg", Kind::File);
    platform.add("/Applications/Lightroom.app", Kind::Package);
    platform.add("/odd", Kind::NoDirectoryKey);
    area.title = "Selects";
    // Records each accepted path and copies the area's state at that moment, so a test can tell
    // what was already settled when the owner was called.
    area.onFolderSelected = [this](const FileURL& folder) {
      chosen.push_back(folder.path());
      // The owner may read the area from inside the callback: it must be final.
      stateSeenByOwner = {area.dropError, area.scopedFolder};
    };
  }

  bool drop(std::vector<DroppedURL> urls) { return area.handleDrop(urls, platform); }

  // Holds copies rather than references, as later changes to the area would otherwise show through
  // and hide a wrong order of steps.
  struct SeenState {
    std::optional<std::string> dropError;
    std::optional<FileURL> scopedFolder;
  };

  CountingIntakePlatform platform;
  DropArea area;
  std::vector<std::string> chosen;
  SeenState stateSeenByOwner;
};

// The error is set by hand first, so finding it empty in the snapshot proves that it was cleared
// before the callback ran and not merely by the end of the drop.
TEST_F(DropAreaTest, AcceptsOneFolderHoldsItsGrantAndTellsTheOwnerLast) {
  area.dropError = "Drop one folder at a time.";
  ASSERT_TRUE(drop({file("/shoot/selects")}));
  EXPECT_EQ(chosen, std::vector<std::string>{"/shoot/selects"});
  EXPECT_FALSE(area.dropError);
  EXPECT_EQ(area.scopedFolder->path(), "/shoot/selects");
  EXPECT_EQ(platform.heldFor("/shoot/selects"), 1);
  EXPECT_FALSE(stateSeenByOwner.dropError);
  EXPECT_EQ(stateSeenByOwner.scopedFolder, area.scopedFolder);
}

struct RefusalCase {
  const char* name;
  std::vector<const char*> paths; // anything but "/..." stands for a URL of another scheme
  const char* message;
  // Counts grant requests during the refused drop alone. It is 0 when the number of URLs or the
  // scheme already decides the matter, and 1 when the path passes those checks and is then turned
  // down for what it is.
  int grantsAskedFor;

  // GoogleTest finds this through argument-dependent lookup and prints the case's name in messages
  // instead of a dump of the struct.
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

// The parameter interface is mixed in separately because DropAreaTest already derives from
// testing::Test. Using TestWithParam would bring in that base a second time.
class DropAreaRefusalTest : public DropAreaTest, public testing::WithParamInterface<RefusalCase> {};

// Starts from an accepted folder, since only then can a refusal be seen to leave something intact.
TEST_P(DropAreaRefusalTest, ShowsTheMessageAndKeepsTheEarlierFolderAndGrant) {
  const RefusalCase& c = GetParam();
  ASSERT_TRUE(drop({file("/shoot/raw")}));
  // The first drop has already filled the list and raised the counter, so both are reset or noted
  // here to measure the refused drop by itself.
  chosen.clear();
  const int startsBefore = platform.startCalls;

  std::vector<DroppedURL> urls;
  for (const char* path : c.paths) {
    // Only a leading slash marks a local path. A file URL that names a host therefore takes the
    // other branch as well, and an empty list of paths yields a drop with no URLs.
    const bool isOtherScheme = !std::string_view(path).starts_with('/');
    urls.push_back(isOtherScheme ? DroppedURL::otherScheme(path) : file(path));
  }
  EXPECT_FALSE(drop(urls));

  EXPECT_EQ(area.dropError, c.message);
  EXPECT_TRUE(chosen.empty());
  // For a plain file the counter goes from 1 to 2, a difference of 1. Since the total held is
  // still 1 below, the new grant must have been given back and the earlier one kept.
  EXPECT_EQ(platform.startCalls - startsBefore, c.grantsAskedFor);
  EXPECT_EQ(area.scopedFolder->path(), "/shoot/raw");
  EXPECT_EQ(platform.heldFor("/shoot/raw"), 1);
  EXPECT_EQ(platform.heldTotal(), 1) << "a grant of the refused attempt was kept";
}

// The cases run from cheap checks to costly ones: first the number of items, then the scheme, then
// what the platform says about the path. Each name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropAreaRefusalTest,
    testing::Values(
        RefusalCase{"NothingDropped", {}, "Drop one folder at a time.", 0},
        RefusalCase{
            "TwoFolders", {"/shoot/selects", "/shoot/raw"}, "Drop one folder at a time.", 0},
        RefusalCase{"WebLink",
                    {"https://example.com/photos"},
                    "Please drop a folder from your file manager.",
                    0},
        RefusalCase{"MailLink",
                    {"mailto:anna@example.com"},
                    "Please drop a folder from your file manager.",
                    0},
        // Places a file manager shows that are no folder on this computer's
        // disks: a share the system has not mounted, the trash, recent files.
        RefusalCase{"WindowsShare",
                    {"smb://nas.local/photos/2024"},
                    "Please choose a folder on this computer's disks, not one in the trash or "
                    "on a network location.",
                    0},
        RefusalCase{"SshLocation",
                    {"sftp://anna@studio/home/anna/raw"},
                    "Please choose a folder on this computer's disks, not one in the trash or "
                    "on a network location.",
                    0},
        RefusalCase{"Trash",
                    {"trash:///Shoot"},
                    "Please choose a folder on this computer's disks, not one in the trash or "
                    "on a network location.",
                    0},
        RefusalCase{"RecentFiles",
                    {"Recent:///7f2a"},
                    "Please choose a folder on this computer's disks, not one in the trash or "
                    "on a network location.",
                    0},
        RefusalCase{"FileOnAnotherMachine",
                    {"file://nas.local/photos/2024"},
                    "Please choose a folder on this computer's disks, not one in the trash or "
                    "on a network location.",
                    0},
        RefusalCase{"File",
                    {"/shoot/IMG_0001.jpg"},
                    "Please choose a folder, rather than a file or app.",
                    1},
        RefusalCase{"Package",
                    {"/Applications/Lightroom.app"},
                    "Please choose a folder, rather than a file or app.",
                    1},
        RefusalCase{
            "DirectoryUnknown", {"/odd"}, "Please choose a folder, rather than a file or app.", 1},
        RefusalCase{"VanishedFolder",
                    {"/shoot/gone"},
                    "Please choose a folder, rather than a file or app.",
                    1}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// One entry in the list at the end shows that the refused file never reached the owner. The second
// attempt goes through acceptFolder, so the single-folder entry point must clear errors just as a
// drop does.
TEST_F(DropAreaTest, FolderAfterARefusalClearsTheErrorAndIsPassedOnOnce) {
  EXPECT_FALSE(drop({file("/shoot/IMG_0001.jpg")}));
  ASSERT_TRUE(area.dropError);
  EXPECT_EQ(platform.heldTotal(), 0);
  EXPECT_FALSE(area.scopedFolder);

  EXPECT_TRUE(area.acceptFolder(file("/shoot/selects"), platform));
  EXPECT_FALSE(area.dropError);
  EXPECT_EQ(chosen.size(), 1U);
}

// Grants are counted for each request and not for each path. Two starts less one stop leave one
// held, so skipping the stop for an equal path would leak a grant. The owner is told both times.
TEST_F(DropAreaTest, SameFolderTwiceGivesBackTheFirstGrantAndHoldsTheSecond) {
  ASSERT_TRUE(drop({file("/shoot/selects")}));
  ASSERT_TRUE(drop({file("/shoot/selects")}));
  EXPECT_EQ(platform.startCalls, 2);
  EXPECT_EQ(platform.stopCalls, 1);
  EXPECT_EQ(platform.heldTotal(), 1);
  EXPECT_EQ(chosen.size(), 2U);
}

// A folder without a grant is still usable, so the owner hears of it, but scopedFolder stays empty
// because there is nothing to give back later. The grant for the earlier folder must not linger
// once that folder is replaced.
TEST_F(DropAreaTest, RefusedGrantStillAcceptsAndGivesBackThePreviousOne) {
  ASSERT_TRUE(drop({file("/shoot/raw")}));
  platform.setGrantsGiven(false);
  ASSERT_TRUE(drop({file("/shoot/selects")}));
  EXPECT_EQ(chosen.back(), "/shoot/selects");
  EXPECT_FALSE(area.scopedFolder);
  EXPECT_EQ(platform.heldTotal(), 0);

  // Nothing is held now, so a refusal and leaving the screen give nothing back.
  EXPECT_FALSE(drop({file("/shoot/IMG_0001.jpg")}));
  area.releaseScopedFolder(platform);
  // The single stop belongs to the replaced folder. A higher count would mean that a grant which
  // was never given had been returned.
  EXPECT_EQ(platform.stopCalls, 1);
}

// Releasing empties scopedFolder, which makes the second call harmless. Without that, one start
// would be answered by two stops.
TEST_F(DropAreaTest, LeavingTheScreenGivesBackTheHeldGrantOnce) {
  ASSERT_TRUE(drop({file("/shoot/selects")}));
  area.releaseScopedFolder(platform);
  area.releaseScopedFolder(platform);
  EXPECT_FALSE(area.scopedFolder);
  EXPECT_EQ(platform.stopCalls, 1);
  EXPECT_EQ(platform.heldTotal(), 0);
}

// Both areas share one platform, so the total of 2 is one grant for each. The empty drop gives the
// first area an error without costing it its folder, and the other area's success must not clear
// that error.
TEST_F(DropAreaTest, TwoAreasKeepTheirOwnFolderErrorAndGrant) {
  DropArea raw;
  std::vector<std::string> rawChosen;
  raw.onFolderSelected = [&](const FileURL& folder) { rawChosen.push_back(folder.path()); };
  ASSERT_TRUE(raw.acceptFolder(file("/shoot/raw"), platform));
  EXPECT_FALSE(raw.handleDrop(std::vector<DroppedURL>{}, platform));

  ASSERT_TRUE(drop({file("/shoot/selects")}));
  EXPECT_FALSE(area.dropError);
  EXPECT_EQ(raw.dropError, "Drop one folder at a time.");
  EXPECT_EQ(raw.scopedFolder->path(), "/shoot/raw");
  EXPECT_EQ(rawChosen, std::vector<std::string>{"/shoot/raw"});
  EXPECT_EQ(platform.heldTotal(), 2);
}

// The call receives neither URLs nor a platform, so it can only set the message. The counters
// confirm that the folder taken earlier stays in force.
TEST_F(DropAreaTest, SurplusFoldersAreRefusedWithoutTouchingFolderOrGrant) {
  ASSERT_TRUE(drop({file("/shoot/selects")}));
  const int startsBefore = platform.startCalls;
  area.refuseSurplusFolders();
  EXPECT_EQ(area.dropError, "Please choose one selects folder and one RAW folder.");
  EXPECT_EQ(platform.startCalls, startsBefore);
  EXPECT_EQ(area.scopedFolder->path(), "/shoot/selects");
  EXPECT_EQ(platform.heldTotal(), 1);
  EXPECT_EQ(chosen.size(), 1U);
  // The next folder taken clears it like any refusal.
  ASSERT_TRUE(drop({file("/shoot/raw")}));
  EXPECT_FALSE(area.dropError);
}

// An error stays visible while something is dragged over the area; it takes an accepted folder to
// clear it.
TEST_F(DropAreaTest, HoverReportsOnlySetTheHoverFlag) {
  area.dropError = "Drop one folder at a time.";
  area.reportHover(true);
  EXPECT_TRUE(area.isTargeted);
  area.reportHover(false);
  EXPECT_FALSE(area.isTargeted);
  EXPECT_EQ(area.dropError, "Drop one folder at a time.");
}

// Repeats the main decisions on real files, where the kind of a path comes from the file system
// and not from a prepared table.
class LocalIntakePlatformTest : public testing::Test {
protected:
  // The test's name in the path keeps the tests of this class out of each other's folders.
  // Anything left by an interrupted run is deleted first, which does nothing if the folder is
  // absent.
  void SetUp() override {
    root =
        std::filesystem::temp_directory_path() /
        ("quillmere-intake-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Selects");
    std::filesystem::create_directories(root / "Looks.app" / "Contents");
    std::ofstream(root / "IMG_0001.jpg") << "jpeg";
  }
  // GoogleTest calls this even after a failed assertion in the test body, so the folder is removed
  // then too.
  void TearDown() override { std::filesystem::remove_all(root); }

  DroppedURL at(const std::string& name) { return file((root / name).string().c_str()); }

  std::filesystem::path root;
  LocalIntakePlatform platform;
  DropArea area;
};

// Looks.app is accepted here, although the counting platform's package is refused: the verdict on
// packages comes from the platform, not from the name's ending. Two of the four attempts reach the
// owner.
TEST_F(LocalIntakePlatformTest, AcceptsRealFoldersWithoutGrantsAndRefusesFilesAndVanishedOnes) {
  int calls = 0;
  area.onFolderSelected = [&](const FileURL&) { ++calls; };

  // Without a sandbox no grant is given and no directory is a package.
  EXPECT_TRUE(area.acceptFolder(at("Selects"), platform));
  EXPECT_FALSE(area.scopedFolder);
  EXPECT_TRUE(area.acceptFolder(at("Looks.app"), platform));

  EXPECT_FALSE(area.acceptFolder(at("IMG_0001.jpg"), platform));
  EXPECT_EQ(area.dropError, "Please choose a folder, rather than a file or app.");
  EXPECT_FALSE(area.acceptFolder(at("Gone"), platform));
  EXPECT_EQ(area.dropError, "Please choose a folder, rather than a file or app.");
  EXPECT_EQ(calls, 2);
}

// A URL's %00 arrives as a NUL byte; the path must not be read as the folder
// before it.
TEST_F(LocalIntakePlatformTest, PathWithANulByteIsNoFolder) {
  int calls = 0;
  area.onFolderSelected = [&](const FileURL&) { ++calls; };
  // The path is built as a std::string and handed over directly. The helper at() goes through
  // c_str(), which would stop at the NUL and name the existing Selects folder, so the test would
  // prove nothing.
  const std::string path = (root / "Selects").string() + std::string(1, '\0') + "x";
  EXPECT_FALSE(area.acceptFolder(DroppedURL::fileLocation(*FileURL::fromPath(path)), platform));
  EXPECT_EQ(area.dropError, "Please choose a folder, rather than a file or app.");
  EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace quillmere
