// Hostile folders, end to end through quillmere-cli: every case must give the
// match and the rating result that a normal folder would, without crashing,
// hanging or writing anything but the sidecars it rates.

#include "support/child_process.h"
#include "support/cli_run.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing_support::changedPaths;
using testing_support::ChildOptions;
using testing_support::fileContents;
using testing_support::kChildSetupFailed;
using testing_support::kNobody;
using testing_support::snapshotTree;
using testing_support::spawnProgram;
using testing_support::TempTree;
using testing_support::waitForExit;

constexpr int kDeepLevels = 2000;
constexpr int kCrowdedEntries = 200'000;
constexpr std::size_t kNewSidecarSize = 333;

void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Nested folders "d" under raw/, built by changing into each one so that no
// path grows with the depth; IMG_DEEP.CR2 lies at the bottom.
void buildDeepTree(const TempTree& tree) {
  tree.folder("raw");
  const int previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::chdir(tree.path("raw").c_str()), 0);
  for (int level = 0; level < kDeepLevels; ++level)
    ASSERT_TRUE(::mkdir("d", 0755) == 0 && ::chdir("d") == 0) << "level " << level;
  ::close(::open("IMG_DEEP.CR2", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ASSERT_EQ(::fchdir(previous), 0);
  ::close(previous);
  tree.file("selects/IMG_DEEP.jpg");
}

std::string deepPath(std::string_view name) {
  std::string path = "raw/";
  for (int level = 0; level < kDeepLevels; ++level)
    path += "d/";
  return path + std::string(name);
}

// Empty files made with nothing but open and close, half of them RAW files
// that no select asks for.
void buildCrowdedFolder(const TempTree& tree) {
  tree.folder("raw/crowd");
  const int folder = ::open(tree.path("raw/crowd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  char name[32];
  for (int i = 0; i < kCrowdedEntries; ++i) {
    std::snprintf(name, sizeof name, i % 2 == 0 ? "F%06d.CR2" : "F%06d.txt", i);
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  ::close(folder);
  tree.files({"selects/F000000.jpg", "selects/F123456-Edit.jpg", "selects/F000001.jpg"});
}

struct Case {
  const char* name;
  std::function<void(const TempTree&)> build;
  const char* selectsFolder;
  const char* rawFolder;
  /// The first two lines of `quillmere-cli match`.
  std::string matchCounts;
  /// The whole output of `quillmere-cli rate --rating 3`.
  std::string rateOutput;
  /// The only paths the rating run may add or change.
  std::set<std::string> sidecars;
  /// Run as an unprivileged user, so that permissions bind.
  bool unprivileged = false;
  /// A lower limit of open files for the command line tool.
  std::optional<rlim_t> openFileLimit = std::nullopt;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

std::string counts(int matched, int notFound) {
  return "Matched: " + std::to_string(matched) + "\nNot found: " + std::to_string(notFound) + "\n";
}

std::string summary(int rated, int alreadyRated) {
  return std::to_string(rated) + " rated. " + std::to_string(alreadyRated) +
         " already rated this high or higher.\n";
}

// Names that break naive quoting, line-based parsing and UTF-8 decoding.
const std::vector<std::string> kAwkwardStems = {"new\nline", "back\\slash", "quo\"te's",
                                                "bad\xFF\xFE utf8", "tab\there"};

const Case kCases[] = {
    {"SymbolicLinkLoops",
     [](const TempTree& tree) {
       tree.files({"raw/a/IMG_1.CR2", "selects/IMG_1.jpg", "selects/L.jpg"});
       tree.link("..", "raw/a/up");
       tree.link("self", "raw/a/self");
       tree.link("L.CR2", "raw/a/L.CR2");
     },
     // A link counts by its name, so the looping L.CR2 is a RAW file like any
     // other and gets its sidecar beside it.
     "selects",
     "raw",
     counts(2, 0),
     summary(2, 0),
     {"raw/a/IMG_1.xmp", "raw/a/L.xmp"}},
    // Run with few descriptors, so that the walk must go on without holding
    // one for each level.
    {"FolderNested2000LevelsDeep",
     buildDeepTree,
     "selects",
     "raw",
     counts(1, 0),
     summary(1, 0),
     {deepPath("IMG_DEEP.xmp")},
     false,
     256},
    {"TwoHundredThousandEntriesInOneFolder",
     buildCrowdedFolder,
     "selects",
     "raw",
     counts(2, 1),
     summary(2, 0),
     {"raw/crowd/F000000.xmp", "raw/crowd/F123456.xmp"}},
    {"NamesWithNewlinesBackslashesQuotesAndInvalidUtf8",
     [](const TempTree& tree) {
       for (const auto& stem : kAwkwardStems)
         tree.files({"raw/" + stem + ".CR2", "selects/" + stem + ".jpg"});
     },
     "selects", "raw", counts(5, 0), summary(5, 0),
     [] {
       std::set<std::string> sidecars;
       for (const auto& stem : kAwkwardStems)
         sidecars.insert("raw/" + stem + ".xmp");
       return sidecars;
     }()},
    {"RawFolderThatIsALink",
     [](const TempTree& tree) {
       tree.files({"library/2024/IMG_1.CR2", "selects/IMG_1.jpg"});
       tree.link("library", "raw");
     },
     "selects",
     "raw",
     counts(1, 0),
     summary(1, 0),
     {"library/2024/IMG_1.xmp"}},
    {"SelectsFolderInsideTheRawFolder",
     [](const TempTree& tree) {
       tree.files({"raw/IMG_1.CR2", "raw/selects/IMG_1.jpg", "raw/selects/IMG_2.jpg"});
     },
     "raw/selects",
     "raw",
     counts(1, 1),
     summary(1, 0),
     {"raw/IMG_1.xmp"}},
    {"SidecarPathOccupiedByAFolder",
     [](const TempTree& tree) {
       tree.files({"raw/IMG_1.CR2", "raw/IMG_1.xmp/keep.txt", "selects/IMG_1.jpg"});
     },
     "selects",
     "raw",
     counts(1, 0),
     summary(0, 0) + "1 failed.\nIMG_1.CR2 \xE2\x80\x94 The file \xE2\x80\x9CIMG_1.xmp\xE2\x80\x9D "
                     "couldn\xE2\x80\x99t be opened because it is a folder.\n",
     {}},
    {"UnreadableSubfolder",
     [](const TempTree& tree) {
       tree.files({"raw/open/A.CR2", "raw/closed/B.CR2", "selects/A.jpg", "selects/B.jpg"});
       ::chmod(tree.path("raw/closed").c_str(), 0700);
       ::chown(tree.path("raw/open").c_str(), kNobody, kNobody);
     },
     "selects",
     "raw",
     counts(1, 1),
     summary(1, 0),
     {"raw/open/A.xmp"},
     true},
    {"ReadOnlyRawFolder",
     [](const TempTree& tree) {
       tree.files({"raw/IMG_1.CR2", "raw/IMG_2.CR2", "selects/IMG_1.jpg", "selects/IMG_2.jpg"});
       writeFile(tree.path("raw/IMG_2.xmp"),
                 "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                 "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                 "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"1\"/>"
                 "</rdf:RDF></x:xmpmeta>");
       // The sidecar itself may be written; its folder may not.
       ::chown(tree.path("raw/IMG_2.xmp").c_str(), kNobody, kNobody);
     },
     "selects",
     "raw",
     counts(2, 0),
     summary(0, 0) + "2 failed.\n"
                     "IMG_1.CR2 \xE2\x80\x94 The file \xE2\x80\x9CIMG_1.xmp\xE2\x80\x9D "
                     "couldn\xE2\x80\x99t be saved because you don\xE2\x80\x99t have permission "
                     "to write in its folder.\n"
                     "IMG_2.CR2 \xE2\x80\x94 The file \xE2\x80\x9CIMG_2.xmp\xE2\x80\x9D "
                     "couldn\xE2\x80\x99t be saved because you don\xE2\x80\x99t have permission "
                     "to write in its folder.\n",
     {},
     true},
};

class HostileFoldersTest : public testing::TestWithParam<Case> {
protected:
  struct Run {
    int exitCode;
    std::string out;
  };

  [[nodiscard]] Run run(std::vector<std::string> arguments) const {
    const Case& c = GetParam();
    arguments.push_back(tree.path(c.selectsFolder));
    arguments.push_back(tree.path(c.rawFolder));
    ChildOptions options;
    options.stdoutPath = output.path("out.txt");
    options.stderrPath = output.path("err.txt");
    if (c.unprivileged)
      options.user = kNobody;
    options.openFileLimit = c.openFileLimit;
    const int exitCode = waitForExit(spawnProgram(QUILLMERE_CLI_PATH, arguments, options));
    return {exitCode, fileContents(options.stdoutPath)};
  }

  // Creating and removing 200,000 files, and each flush of the rating run,
  // would otherwise wait on every other writer of the disk.
  TempTree tree{testing_support::memoryBackedTempDirectory()};
  TempTree output;
};

TEST_P(HostileFoldersTest, GivesTheDocumentedResultAndWritesOnlySidecars) {
  const Case& c = GetParam();
  if (c.unprivileged && !testing_support::canRunUnprivileged())
    GTEST_SKIP() << "only the superuser can run a child as another user";
  c.build(tree);
  if (HasFatalFailure())
    return;
  if (c.unprivileged)
    ::chmod(tree.root().c_str(), 0755);
  const auto before = snapshotTree(tree.root());

  const Run match = run({"match"});
  if (c.unprivileged && match.exitCode == kChildSetupFailed)
    GTEST_SKIP() << "the unprivileged user cannot run the command line tool here";
  EXPECT_EQ(match.exitCode, 0);
  EXPECT_EQ(match.out.substr(0, c.matchCounts.size()), c.matchCounts);
  EXPECT_EQ(changedPaths(before, snapshotTree(tree.root())), std::set<std::string>{});

  const Run rate = run({"rate", "--rating", "3"});
  const bool failed = c.rateOutput.find(" failed.\n") != std::string::npos;
  EXPECT_EQ(rate.exitCode, failed ? 1 : 0);
  if (c.rateOutput.ends_with('\n'))
    EXPECT_EQ(rate.out, c.rateOutput);
  else
    EXPECT_EQ(rate.out.substr(0, c.rateOutput.size()), c.rateOutput) << rate.out;

  const auto after = snapshotTree(tree.root());
  EXPECT_EQ(changedPaths(before, after), c.sidecars);
  for (const auto& sidecar : c.sidecars) {
    const auto written = after.find(sidecar);
    ASSERT_NE(written, after.end()) << sidecar;
    EXPECT_EQ(written->second.size, static_cast<std::int64_t>(kNewSidecarSize)) << sidecar;
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, HostileFoldersTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

} // namespace
} // namespace quillmere
