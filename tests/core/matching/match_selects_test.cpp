/*
 * Checks which RAW file matchSelects finds for a select, when it finds none, and in what order the
 * lists come out. Library lays out a temporary tree with a selects and a raw folder, runs the
 * match on it and shortens the matched RAW paths for comparison. A table runs one select at a time
 * against a few RAW files; single tests then cover counts, order, missing folders and RAW files
 * shared by several selects. The last tests pass a WalkControl to stop the walk or follow its
 * progress. The tree is read when match() is called, so tests may change it between construction
 * and that call.
 */
#include "core/matching/match_selects.h"
#include "support/temp_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::TempTree;

// Selects live in "selects/", RAW files below "raw/".
struct Library {
  // Tests reach into it directly to add files or to remove a folder before matching.
  TempTree tree;

  // Both folders are created even for empty lists, so an empty folder and a missing one stay
  // different set-ups. A RAW name may contain subfolders, as in a/IMG_1.CR2.
  Library(std::initializer_list<std::string_view> selects,
          std::initializer_list<std::string_view> raws) {
    tree.folder("selects");
    tree.folder("raw");
    for (const auto select : selects)
      tree.file("selects/" + std::string(select));
    for (const auto raw : raws)
      tree.file("raw/" + std::string(raw));
  }

  [[nodiscard]] MatchResult match() const {
    return matchSelects(tree.url("selects"), tree.url("raw"));
  }
  // Cuts the length of the raw folder's path off each file, so it holds only for results matched
  // below raw/. The order of the result is kept, which lets tests check it with ElementsAre.
  [[nodiscard]] std::vector<std::string> matchedRaws(const MatchResult& result) const {
    std::vector<std::string> relatives;
    for (const FileURL& raw : result.matchedRAWs)
      relatives.push_back(raw.path().substr(tree.path("raw/").size()));
    return relatives;
  }
};

struct MatchCase {
  // Becomes part of the GoogleTest name, so it must be unique and made of letters, digits or
  // underscores.
  const char* label;
  std::vector<std::string_view> raws;
  const char* select;
  const char* matchedRaw; // nullptr: not found
};

class WorkedExampleTest : public testing::TestWithParam<MatchCase> {};

// Each case gets a tree of its own, so RAW files of one case cannot make another ambiguous.
TEST_P(WorkedExampleTest, FindsExactlyOneRawFileOrNone) {
  const MatchCase& c = GetParam();
  Library library({c.select}, {});
  // The constructor takes initializer lists, which a vector cannot be turned into, so the RAW
  // files are added one by one here.
  for (const auto raw : c.raws)
    library.tree.file("raw/" + std::string(raw));
  const MatchResult result = library.match();
  // A nullptr stands both for no candidate and for more than one: either way the select is listed
  // by its own name and no RAW file is.
  if (c.matchedRaw == nullptr) {
    EXPECT_EQ(result.matchedCount, 0);
    EXPECT_EQ(result.notFoundCount, 1);
    EXPECT_THAT(result.unmatchedFiles, ElementsAre(c.select));
    EXPECT_THAT(result.matchedRAWs, IsEmpty());
    return;
  }
  EXPECT_EQ(result.matchedCount, 1);
  EXPECT_EQ(result.notFoundCount, 0);
  EXPECT_THAT(result.unmatchedFiles, IsEmpty());
  // Compares the path as it is on disk, so the RAW name has to come back in its own spelling and
  // not as the lower-cased key.
  EXPECT_THAT(library.matchedRaws(result), ElementsAre(c.matchedRaw));
}

// Only the select's key is ever cut, and only when the whole key finds nothing. IMG_0001-Edit is
// tried as img and img_0001: IMG_0001.CR2 alone gives one answer, but with IMG.CR2 beside it two
// prefixes answer and neither is taken. IMG_0001-Edit.DNG is not found for IMG_0001.jpg, since RAW
// keys stay whole. Some literals are split after a hex escape because a following letter such as e
// or c would be read as one more hex digit.
const MatchCase kWorkedExamples[] = {
    {"ExactKey", {"IMG_0001.CR2"}, "IMG_0001.JPG", "IMG_0001.CR2"},
    {"EditSuffix", {"IMG_0001.CR2"}, "IMG_0001-Edit.jpg", "IMG_0001.CR2"},
    {"CopyNumber", {"IMG_0001.CR2"}, "IMG_0001 (2).jpg", "IMG_0001.CR2"},
    {"SecondPeriod", {"IMG_0001.CR2"}, "IMG_0001.edit.jpg", "IMG_0001.CR2"},
    {"TwoRawsOneKey", {"IMG_0001.CR2", "IMG_0001.DNG"}, "IMG_0001.jpg", nullptr},
    {"SameNameTwoFolders", {"a/DSC_1.NEF", "b/DSC_1.NEF"}, "DSC_1.jpg", nullptr},
    {"ExactKeyIsNeverCut", {"A.CR2", "A_B.CR2"}, "A_B.jpg", "A_B.CR2"},
    {"TwoPrefixesAnswer", {"A.CR2", "A_B.CR2"}, "A_B_C.jpg", nullptr},
    {"ShortAndLongPrefix", {"IMG.CR2", "IMG_0001.CR2"}, "IMG_0001-Edit.jpg", nullptr},
    {"NoSeparator", {"IMG_0001.CR2"}, "IMG0001.jpg", nullptr},
    {"RawKeyIsNeverCut", {"IMG_0001-Edit.DNG"}, "IMG_0001.jpg", nullptr},
    {"LeadingSeparator", {"_DSC1234.ARW"}, "_DSC1234-Edit.jpg", "_DSC1234.ARW"},
    {"LetterCase", {"IMG_0001.CR2"}, "img_0001.jpg", "IMG_0001.CR2"},
    {"ExactPairNotCutToASingle", {"X.CR2", "X_1.CR2", "x_1.NEF"}, "X_1.jpg", nullptr},
    {"ClosingBracketDoesNotSeparate", {"IMG_1.CR2"}, "IMG_1)x.jpg", nullptr},
    // Names as a photographer's disk holds them.
    {"DecomposedSelectPrecomposedRaw",
     {"Caf\xC3\xA9_1.NEF"},
     "Cafe\xCC\x81_1.jpg",
     "Caf\xC3\xA9_1.NEF"},
    {"PrecomposedSelectDecomposedRaw",
     {"Cafe\xCC\x81_1.NEF"},
     "CAF\xC3\x89_1-Edit.jpg",
     "Cafe\xCC\x81_1.NEF"},
    {"DottedCapitalI",
     {"i\xCC\x87zmi\xCC\x87r.CR3"},
     "\xC4\xB0ZM\xC4\xB0R.jpg",
     "i\xCC\x87zmi\xCC\x87r.CR3"},
    {"DottedCapitalIIsNotPlainI", {"izmir.CR3"}, "\xC4\xB0ZM\xC4\xB0R.jpg", nullptr},
    {"CapitalSharpS",
     {"stra\xC3\x9F"
      "e.CR3"},
     "STRA\xE1\xBA\x9E"
     "E-1.jpg",
     "stra\xC3\x9F"
     "e.CR3"},
    // The capital sigma ends the word in the RAW name but not in the select's:
    // letter by letter both keys hold the same small sigma.
    {"FinalCapitalSigma",
     {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3.CR2"},
     "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3.edit.jpg",
     "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3.CR2"},
    {"NoBreakSpace",
     {"IMG_0001.CR2"},
     "IMG_0001\xC2\xA0"
     "copy.jpg",
     "IMG_0001.CR2"},
    {"IdeographicSpace",
     {"IMG_0001.CR2"},
     "IMG_0001\xE3\x80\x80"
     "copy.jpg",
     "IMG_0001.CR2"},
    {"SeparatorBeforeCombiningMark", {"IMG.CR2"}, "IMG_\xCC\x81x.jpg", "IMG.CR2"},
    {"ZeroWidthSpaceDoesNotSeparate",
     {"IMG_0001.CR2"},
     "IMG_0001\xE2\x80\x8B"
     "copy.jpg",
     nullptr},
    {"InvalidUtf8SameBytes",
     {"\xFF"
      "DSC_1.NEF"},
     "\xFF"
     "dsc_1-Edit.jpg",
     "\xFF"
     "DSC_1.NEF"},
    {"InvalidUtf8OtherByte",
     {"\xFE"
      "DSC_1.NEF"},
     "\xFF"
     "DSC_1.jpg",
     nullptr},
};

// The label as test name lets a single example be run with a filter.
INSTANTIATE_TEST_SUITE_P(Examples, WorkedExampleTest, testing::ValuesIn(kWorkedExamples),
                         [](const auto& example) { return std::string(example.param.label); });

// RAW files that no select asks for leave no trace in the result.
TEST(MatchSelectsTest, EmptySelectsFolderGivesTheEmptyResult) {
  const Library library({}, {"IMG_1.CR2"});
  EXPECT_EQ(library.match(), MatchResult{});
}

TEST(MatchSelectsTest, DeletedSelectsFolderGivesTheEmptyResult) {
  Library library({"IMG_1.jpg"}, {"IMG_1.CR2"});
  // Library has created the folder, so it is removed here to get a missing folder and not merely
  // an empty one.
  library.tree.remove("selects");
  EXPECT_EQ(library.match(), MatchResult{});
}

// The order is case-sensitive and not numeric: capitals come before small letters, and IMG_10
// before IMG_9 because 1 is less than 9. The file b.xmp has the key of b.jpg but is no RAW file,
// so b.jpg stays unmatched.
TEST(MatchSelectsTest, WithoutRawFilesEverySelectIsNotFoundInNameOrder) {
  const Library library({"b.jpg", "C.jpg", "a.jpg", "IMG_9.jpg", "IMG_10.jpg"}, {"b.xmp"});
  const MatchResult result = library.match();
  EXPECT_EQ(result.matchedCount, 0);
  EXPECT_EQ(result.notFoundCount, 5);
  EXPECT_THAT(result.unmatchedFiles,
              ElementsAre("C.jpg", "IMG_10.jpg", "IMG_9.jpg", "a.jpg", "b.jpg"));
}

// A missing RAW folder behaves like one without RAW files; the selects are still read and
// reported.
TEST(MatchSelectsTest, DeletedRawFolderLeavesEverySelectNotFound) {
  Library library({"IMG_1.jpg"}, {"IMG_1.CR2"});
  library.tree.remove("raw");
  const MatchResult result = library.match();
  EXPECT_EQ(result.notFoundCount, 1);
  EXPECT_THAT(result.unmatchedFiles, ElementsAre("IMG_1.jpg"));
}

// IMG_0001.jpg and IMG_0001.JPG are two files only on a case-sensitive file system, which the
// count of four relies on.
TEST(MatchSelectsTest, SelectsSharingARawFileCountTwiceAndListItOnce) {
  const Library library({"IMG_0001.jpg", "IMG_0001-Edit.jpg", "IMG_0001.png", "IMG_0001.JPG"},
                        {"IMG_0001.CR2"});
  const MatchResult result = library.match();
  EXPECT_EQ(result.matchedCount, 4);
  EXPECT_EQ(result.notFoundCount, 0);
  EXPECT_THAT(library.matchedRaws(result), ElementsAre("IMG_0001.CR2"));
  // One entry per matched select, each the index of its file in matchedRAWs; all four point at the
  // single entry 0.
  EXPECT_THAT(result.rawOfMatchedSelect, ElementsAre(0, 0, 0, 0));
}

// IMG_3 has two RAW files in different folders, so it appears in none of the matched lists. The
// IMG_1 names sort as space, hyphen, period, the order of those characters' codes.
TEST(MatchSelectsTest, EachMatchedSelectNamesItsRawFile) {
  const Library library({"IMG_2.jpg", "IMG_1-Edit.jpg", "IMG_3.jpg", "IMG_1 (2).jpg", "IMG_1.jpg"},
                        {"b/IMG_2.CR2", "a/IMG_1.CR2", "IMG_3.NEF", "c/IMG_3.NEF"});
  const MatchResult result = library.match();
  std::vector<std::string> selectNames;
  for (const FileURL& select : result.matchedSelects)
    selectNames.emplace_back(select.lastPathComponent());
  EXPECT_THAT(selectNames, ElementsAre("IMG_1 (2).jpg", "IMG_1-Edit.jpg", "IMG_1.jpg", "IMG_2.jpg"));
  EXPECT_THAT(library.matchedRaws(result), ElementsAre("a/IMG_1.CR2", "b/IMG_2.CR2"));
  // Runs parallel to matchedSelects: the three IMG_1 selects point at a/IMG_1.CR2, the fourth at
  // b/IMG_2.CR2.
  EXPECT_THAT(result.rawOfMatchedSelect, ElementsAre(0, 0, 0, 1));
  EXPECT_EQ(result.matchedCount, static_cast<std::int64_t>(result.matchedSelects.size()));
}

// The RAW folders are named so that a walk in folder order would list Z first. Five selects give
// four RAW files because both spellings of é lead to the same one, the second after -2 is cut off.
TEST(MatchSelectsTest, MatchedRawsFollowTheSelectsNameOrderNotTheWalk) {
  const Library library({"B.jpg", "A.jpg", "\xC3\xA9.jpg", "e\xCC\x81-2.jpg", "Z.jpg"},
                        {"z/A.CR2", "a/B.CR2", "m/\xC3\xA9.NEF", "0/Z.CR2"});
  const MatchResult result = library.match();
  EXPECT_EQ(result.matchedCount, 5);
  EXPECT_THAT(library.matchedRaws(result),
              ElementsAre("z/A.CR2", "a/B.CR2", "0/Z.CR2", "m/\xC3\xA9.NEF"));
}

TEST(MatchSelectsTest, SameFolderForBothRoles) {
  TempTree tree;
  tree.files({"IMG_1.jpg", "IMG_1.CR2", "deep/IMG_2.NEF", "deep/IMG_2.jpg", "IMG_3.jpg"});
  const MatchResult result = matchSelects(tree.url(), tree.url());
  EXPECT_EQ(result.matchedCount, 1);
  EXPECT_THAT(result.unmatchedFiles, ElementsAre("IMG_3.jpg"));
  EXPECT_THAT(result.matchedRAWs, ElementsAre(tree.url("IMG_1.CR2")));
}

// NFC É (U+00C9) sorts after z; bytes that are not UTF-8 sort after both.
TEST(MatchSelectsTest, UnmatchedNamesKeepTheirBytesAndOrder) {
  // The last select is written as E plus a combining accent. By its bytes it would sort before z,
  // so its place after z shows that the composed form is compared, while the name handed back
  // keeps the bytes it was written with.
  const Library library({"\xFF"
                         "b.jpg",
                         "\xFE"
                         "a.jpg",
                         "z.jpg", "E\xCC\x81.jpg"},
                        {});
  EXPECT_THAT(library.match().unmatchedFiles, ElementsAre("z.jpg", "E\xCC\x81.jpg",
                                                          "\xFE"
                                                          "a.jpg",
                                                          "\xFF"
                                                          "b.jpg"));
}

TEST(MatchSelectsControlTest, AStopGivesNoResult) {
  const Library library({"IMG_1.jpg", "IMG_2.jpg"}, {"a/IMG_1.CR2", "b/IMG_2.CR2", "c/x.NEF"});
  for (const bool beforeTheWalk : {true, false}) {
    SCOPED_TRACE(beforeTheWalk ? "stopped before the walk" : "stopped at its first report");
    // A stop request cannot be taken back, so each round needs a new source.
    std::stop_source stop;
    if (beforeTheWalk)
      stop.request_stop();
    const auto result =
        matchSelects(library.tree.url("selects"), library.tree.url("raw"),
                     WalkControl{stop.get_token(), [&](const WalkProgress&) { stop.request_stop(); }});
    // A stopped match hands over nothing at all, not the part found so far.
    EXPECT_FALSE(result.has_value());
  }
}

// The callback overwrites last at each report, so what remains after the call is the final one.
TEST(MatchSelectsControlTest, ReportsTheEntriesOfTheRawTreeAndGivesTheSameResult) {
  const Library library({"IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg"},
                        {"a/IMG_1.CR2", "a/IMG_1.JPG", "b/IMG_2.CR2", "b/IMG_2.NEF"});
  WalkProgress last;
  const std::stop_source neverStopped;
  const auto result =
      matchSelects(library.tree.url("selects"), library.tree.url("raw"),
                   WalkControl{neverStopped.get_token(),
                               [&](const WalkProgress& progress) { last = progress; }});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, library.match());
  // The folders are raw, a and b. The entries are a, b and the four files, so subfolders and files
  // that are not RAW count as well.
  EXPECT_EQ(last, (WalkProgress{.folders = 3, .entries = 6}));
}

} // namespace
} // namespace quillmere
