/*
 * Tests rating a raw file through the file system, where rateRawFileSequentially creates the
 * sidecar beside it or raises the rating in an existing one, and answers whether it wrote. The
 * tests that touch the disk work in a TempFolder and check the result as well as what is left
 * there, so stray files, replaced links and half-done writes show up. The tests at the top fix
 * what the others build on: error codes with their texts, and the exact bytes of a new sidecar.
 */
#include "core/platform/file_error.h"
#include "core/sidecar/new_sidecar_document.h"
#include "core/sidecar/sequential_rating.h"
#include "core/sidecar/sidecar_error.h"
#include "support/fail_with.h"
#include "support/file_bytes.h"
#include "support/scoped_system_calls.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <string_view>

namespace quillmere {
namespace {

using testing_support::failWith;
using testing_support::ScopedSystemCalls;
using testing_support::TempFolder;
namespace fs = std::filesystem;

const Error kRatingError(SidecarErrc::invalidRating, "Choose a rating from 1 to 5.");

// The codes and texts that people and scripts see; each category keeps the
// name of the domain it stands for.
TEST(SidecarErrorTest, OwnErrorsKeepTheirDomainCodeAndText) {
  struct Case {
    std::error_code code;
    const char* domain;
    int value;
    const char* message;
  };
  const Case cases[] = {
      {SidecarErrc::cannotUpdateSafely, "Quillmere", 1,
       "This XMP document cannot be safely updated."},
      {SidecarErrc::noDescription, "Quillmere", 2, "Existing XMP could not be safely updated."},
      {SidecarErrc::invalidRating, "Quillmere", 3, "Choose a rating from 1 to 5."},
      {FileErrc::corruptFile, "File", 259,
       "The file could not be read because its content is not in the expected format."},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(c.code.category().name(), c.domain);
    EXPECT_EQ(c.code.value(), c.value);
    // The error is built from the code alone, so this checks the default text that goes with each
    // code.
    EXPECT_EQ(Error(c.code).message, c.message);
  }
  EXPECT_EQ(corruptFileError().code, FileErrc::corruptFile);
}

std::string golden() {
  return testing_support::fileBytes(fs::path(QUILLMERE_TEST_DATA_DIR) /
                                    "sidecar/new-sidecar-rating-4.xmp");
}

TEST(NewSidecarDocumentTest, MatchesTheGoldenDocumentForEveryRating) {
  const std::string expected = golden();
  // Stops the test if the golden file is not the expected one. With empty content, find below
  // would return npos and the index would be meaningless.
  ASSERT_EQ(expected.size(), 333u);
  EXPECT_EQ(newSidecarDocument(4), expected);
  for (int rating = 1; rating <= 5; ++rating) {
    std::string withDigit = expected;
    // The text xmp:Rating=" is 12 characters long, so the index lands on the digit. For a rating
    // of 2, '0' + 2 puts '2' there and all other bytes stay as in the golden file.
    withDigit[withDigit.find("xmp:Rating=\"4\"") + 12] = static_cast<char>('0' + rating);
    EXPECT_EQ(newSidecarDocument(rating), withDigit);
  }
}

struct LocationCase {
  const char* raw;
  const char* sidecar;
};

class SidecarLocationTest : public testing::TestWithParam<LocationCase> {};

TEST_P(SidecarLocationTest, NewSidecarLiesBesideTheRawFile) {
  TempFolder folder;
  folder.write(GetParam().raw, "raw");
  // Compared with true, not just checked for success, because false is also a success: it says
  // that nothing had to be written.
  ASSERT_EQ(rateRawFileSequentially(4, folder.url(GetParam().raw)), true);
  EXPECT_EQ(folder.names(), (std::set<std::string>{GetParam().raw, GetParam().sidecar}));
  EXPECT_EQ(folder.read(GetParam().sidecar), golden());
  EXPECT_EQ(folder.read(GetParam().raw), "raw");
}

INSTANTIATE_TEST_SUITE_P(Names, SidecarLocationTest,
                         testing::Values(LocationCase{"IMG_0412.CR2", "IMG_0412.xmp"},
                                         LocationCase{"trip.day2.NEF", "trip.day2.xmp"},
                                         LocationCase{"DSC01234.arw", "DSC01234.xmp"},
                                         LocationCase{"P1.RW2", "P1.xmp"}),
                         [](const auto& test) {
                           // Test names may not contain dots, so trip.day2.NEF becomes
                           // trip_day2_NEF.
                           std::string name = test.param.raw;
                           std::ranges::replace(name, '.', '_');
                           return name;
                         });

// Tries both paths: new.CR2 has no sidecar yet, and old.CR2 has one with a rating of 1. A bad
// rating must be refused before either a file is created or an old one is changed.
TEST(WriteRatingTest, RatingOutsideOneToFiveTouchesNothing) {
  TempFolder folder;
  folder.write("new.CR2", "raw");
  folder.write("old.CR2", "raw");
  folder.write("old.xmp", newSidecarDocument(1));
  const auto before = folder.names();
  for (const std::int64_t rating : {std::int64_t{0}, std::int64_t{6}, std::int64_t{-1},
                                    std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(rating);
    EXPECT_EQ(rateRawFileSequentially(rating, folder.url("new.CR2")).error().error, kRatingError);
    EXPECT_EQ(rateRawFileSequentially(rating, folder.url("old.CR2")).error().error, kRatingError);
  }
  EXPECT_EQ(folder.names(), before);
  EXPECT_EQ(folder.read("old.xmp"), newSidecarDocument(1));
}

// Both names lead to A.xmp. The first call creates it with 3, the second finds 3 there and writes
// nothing, and the request for 5 raises it. The raw files are never created, so rating does not
// need them to exist.
TEST(WriteRatingTest, RawFilesDifferingOnlyInExtensionShareOneSidecar) {
  TempFolder folder;
  EXPECT_EQ(rateRawFileSequentially(3, folder.url("A.CR2")), true);
  EXPECT_EQ(rateRawFileSequentially(3, folder.url("A.DNG")), false);
  EXPECT_EQ(folder.read("A.xmp"), newSidecarDocument(3));
  EXPECT_EQ(rateRawFileSequentially(5, folder.url("A.DNG")), true);
  EXPECT_EQ(folder.read("A.xmp"), newSidecarDocument(5));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"A.xmp"}));
}

TEST(WriteRatingTest, FolderAtSidecarPathFailsWithTheReadError) {
  TempFolder folder;
  fs::create_directory(folder.path() / "A.xmp");
  EXPECT_EQ(
      rateRawFileSequentially(3, folder.url("A.CR2")).error().error,
      (Error(std::make_error_code(std::errc::is_a_directory),
             "The file \u201CA.xmp\u201D couldn\u2019t be opened because it is a folder.")));
  EXPECT_TRUE(fs::is_directory(folder.path() / "A.xmp"));
  EXPECT_TRUE(fs::is_empty(folder.path() / "A.xmp"));
}

TEST(WriteRatingTest, LinkedSidecarUpdatesItsFileAndStaysALink) {
  TempFolder folder;
  folder.write("store/shared.xmp", newSidecarDocument(2));
  fs::create_directory(folder.path() / "raws");
  // The target of a relative link is resolved from the folder that holds the link, here raws, so
  // it leads to store/shared.xmp.
  fs::create_symlink("../store/shared.xmp", folder.path() / "raws/A.xmp");

  EXPECT_EQ(rateRawFileSequentially(4, folder.url("raws/A.CR2")), true);
  EXPECT_TRUE(fs::is_symlink(folder.path() / "raws/A.xmp"));
  EXPECT_EQ(folder.read("store/shared.xmp"), newSidecarDocument(4));
  // Replacing a file by way of a temporary one could leave that beside the link's target, so this
  // folder is listed too.
  EXPECT_EQ(folder.names("store"), (std::set<std::string>{"shared.xmp"}));
}

// A link that leads nowhere is still something at the sidecar's path: the new
// sidecar is not written through it, nor over it.
TEST(WriteRatingTest, DanglingLinkAtSidecarPathIsNeverWrittenOver) {
  TempFolder folder;
  fs::create_symlink("elsewhere.xmp", folder.path() / "A.xmp");
  // Looked up through the link, the sidecar seems to be missing, which makes this a case for
  // creating one. Creation must then fail because the name is taken, and the listing below shows
  // that elsewhere.xmp did not appear either.
  EXPECT_EQ(rateRawFileSequentially(4, folder.url("A.CR2")).error().error.code,
            std::errc::file_exists);
  EXPECT_TRUE(fs::is_symlink(folder.path() / "A.xmp"));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"A.xmp"}));
}

TEST(WriteRatingTest, RefusedDocumentStaysAsItWas) {
  TempFolder folder;
  // The rating of 1 is lower than the 5 requested, so only the document type stands in the way of
  // an update.
  const std::string document = "<!DOCTYPE x>" + newSidecarDocument(1);
  folder.write("A.xmp", document);
  EXPECT_EQ(
      rateRawFileSequentially(5, folder.url("A.CR2")).error().error,
      (Error(SidecarErrc::cannotUpdateSafely, "This XMP document cannot be safely updated.")));
  EXPECT_EQ(folder.read("A.xmp"), document);
}

TEST(WriteRatingTest, FailedWritesLeaveOldSidecarsAndNoTemporary) {
  TempFolder folder;
  folder.write("old.xmp", newSidecarDocument(1));
  // Installed after old.xmp has been laid down, so that only the two ratings below are meant to
  // run into the failing fsync.
  ScopedSystemCalls calls;
  failWith(calls->fsync, ENOSPC);
  const auto full = [](std::string_view name) {
    return Error(std::make_error_code(std::errc::no_space_on_device),
                 "The file \u201C" + std::string(name) +
                     "\u201D couldn\u2019t be saved because there isn\u2019t enough space on the "
                     "volume.");
  };
  // The first call replaces a sidecar and the second creates one. Both must report the lack of
  // space under the sidecar's own name, and neither may leave a file behind that was not there
  // before.
  EXPECT_EQ(rateRawFileSequentially(5, folder.url("old.CR2")).error().error, full("old.xmp"));
  EXPECT_EQ(rateRawFileSequentially(5, folder.url("new.CR2")).error().error, full("new.xmp"));
  EXPECT_EQ(folder.read("old.xmp"), newSidecarDocument(1));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"old.xmp"}));
}

} // namespace
} // namespace quillmere
