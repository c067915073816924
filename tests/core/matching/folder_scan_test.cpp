/*
 * Checks which names count as pictures or RAW files, and which entries the two folder scans
 * return. The name rules are tested first on bare strings, then the scans run on scratch trees
 * holding wanted entries next to near misses. Pictures are taken from the top level alone, RAW
 * files from all depths, and both scans go by name without asking whether an entry is a regular
 * file. Results are compared without regard to order.
 */
#include "core/matching/file_extensions.h"
#include "core/matching/folder_scan.h"
#include "core/platform/file_error.h"
#include "support/raw_scan.h"
#include "support/temp_tree.h"

#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;
using testing_support::scanRawFiles;
using testing_support::TempTree;

std::vector<std::string> pathsOf(const std::vector<FileURL>& urls) {
  std::vector<std::string> paths;
  for (const FileURL& url : urls)
    paths.push_back(url.path());
  return paths;
}

// Turns relative names into full paths of the tree, the form in which the scans report their
// results.
std::vector<std::string> under(const TempTree& tree,
                               std::initializer_list<std::string_view> relatives) {
  std::vector<std::string> paths;
  for (const auto relative : relatives)
    paths.push_back(tree.path(relative));
  return paths;
}

struct ExtensionCase {
  const char* name;
  bool isSelect;
  bool isRaw;
};

class ExtensionTest : public testing::TestWithParam<ExtensionCase> {};

// Each name goes through both classifiers, so a case also shows that a picture is not taken for a
// RAW file, or the reverse.
TEST_P(ExtensionTest, ClassifiesByTheLowerCasedLastExtension) {
  EXPECT_EQ(isSelectName(GetParam().name), GetParam().isSelect);
  EXPECT_EQ(isRawName(GetParam().name), GetParam().isRaw);
}

// The near misses mark the edges of the rule: in x.jpg.xmp only the last extension counts, .jpg is
// a hidden name without an extension, and x.dng. ends in an empty one. An invalid byte before the
// dot does no harm, but inside the extension it prevents a match.
INSTANTIATE_TEST_SUITE_P(
    Names, ExtensionTest,
    testing::Values(ExtensionCase{"A.JPG", true, false}, ExtensionCase{"B.jpeg", true, false},
                    ExtensionCase{"C.TiFf", true, false}, ExtensionCase{"E.HEIC", true, false},
                    ExtensionCase{"G.CR2", false, true}, ExtensionCase{"x.Rw2", false, true},
                    ExtensionCase{"x.IIQ", false, true}, ExtensionCase{"x.jpg.xmp", false, false},
                    ExtensionCase{"x.jpe", false, false}, ExtensionCase{"x.jfif", false, false},
                    ExtensionCase{"x.heif", false, false}, ExtensionCase{"x.raw", false, false},
                    ExtensionCase{".jpg", false, false}, ExtensionCase{"dng", false, false},
                    ExtensionCase{"x.dng.", false, false}, ExtensionCase{"x.jpeg2", false, false},
                    // Full-width letters lower-case to full-width letters, not to ASCII.
                    ExtensionCase{"x.\xEF\xBC\xAA\xEF\xBC\xB0\xEF\xBC\xA7", false, false},
                    ExtensionCase{"\xFF.NEF", false, true},
                    ExtensionCase{"x.NE\xFF", false, false}));

// folder.jpg is a directory and is still returned, since the name decides. The hidden file, the
// one in a subfolder and the one ending in .xmp are left out.
TEST(ScanSelectsTest, TakesListedPicturesOfTheTopLevelOnly) {
  TempTree tree;
  tree.files({"A.JPG", "B.jpeg", "C.TIFF", "D.png", "E.HEIC", "F.gif", "G.CR2", ".H.jpg",
              "sub/I.jpg", "J.jpg.xmp"});
  tree.folder("folder.jpg");
  const auto selects = scanSelects(tree.url());
  ASSERT_TRUE(selects.has_value());
  EXPECT_THAT(pathsOf(*selects),
              UnorderedElementsAreArray(
                  under(tree, {"A.JPG", "B.jpeg", "C.TIFF", "D.png", "E.HEIC", "folder.jpg"})));
}

// The two causes stay distinct in the error, so a caller can tell a missing folder from a path
// that names a file.
TEST(ScanSelectsTest, FailsWhenTheFolderIsGoneOrNotAFolder) {
  TempTree tree;
  tree.file("IMG_1.jpg");
  EXPECT_EQ(scanSelects(tree.url("deleted")).error(), posixError(ENOENT));
  EXPECT_EQ(scanSelects(tree.url("IMG_1.jpg")).error(), posixError(ENOTDIR));
}

// Hidden folders are skipped at the top and further down alike, while equal names in different
// folders are both kept. linked.ARW points to a folder and is listed by its own name but not
// entered; otherwise the files under 2024 would appear twice.
TEST(ScanRawFilesTest, TakesRawEntriesAtEveryDepth) {
  TempTree tree;
  tree.files({"2024/01/IMG_1.CR3", "2024/02/IMG_2.NEF", "IMG_3.rw2", "IMG_3.jpg", "IMG_3.xmp",
              ".trash/IMG_4.CR2", "2024/.cache/IMG_5.dng", "a/DSC_1.NEF", "b/DSC_1.NEF"});
  tree.folder("bundle.dng");
  tree.link(tree.path("2024"), "linked.ARW");
  EXPECT_THAT(pathsOf(scanRawFiles(tree.url())),
              UnorderedElementsAreArray(
                  under(tree, {"2024/01/IMG_1.CR3", "2024/02/IMG_2.NEF", "IMG_3.rw2", "a/DSC_1.NEF",
                               "b/DSC_1.NEF", "bundle.dng", "linked.ARW"})));
}

TEST(ScanRawFilesTest, ASelectsFolderInsideTheTreeAddsNoRawFiles) {
  TempTree tree;
  tree.files({"selects/IMG_1.jpg", "selects/IMG_1.tif", "raw/IMG_1.CR2"});
  EXPECT_THAT(pathsOf(scanRawFiles(tree.url())), UnorderedElementsAre(tree.path("raw/IMG_1.CR2")));
}

// Unlike the scan for pictures, this one yields an empty list for a missing folder, so the result
// alone does not tell it from a folder without RAW files.
TEST(ScanRawFilesTest, AMissingFolderGivesNoRawFiles) {
  TempTree tree;
  EXPECT_THAT(scanRawFiles(tree.url("deleted")), IsEmpty());
}

} // namespace
} // namespace quillmere
