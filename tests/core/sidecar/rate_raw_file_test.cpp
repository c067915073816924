#include "core/sidecar/new_sidecar_document.h"
#include "core/sidecar/sequential_rating.h"
#include "core/sidecar/sidecar_location.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <expected>
#include <string>

namespace quillmere {
namespace {

using testing_support::TempFolder;
namespace fs = std::filesystem;

TEST(SidecarTargetsTest, NameXmpIsCreatedAndTheWholeNameOneOnlyUpdated) {
  const auto raw = *FileURL::fromPath("/photos/trip.day2.NEF");
  EXPECT_EQ(fullNameSidecarLocation(raw).path(), "/photos/trip.day2.NEF.xmp");
  EXPECT_EQ(sidecarTargets(raw),
            (std::array{SidecarTarget{*FileURL::fromPath("/photos/trip.day2.xmp"), true},
                        SidecarTarget{*FileURL::fromPath("/photos/trip.day2.NEF.xmp"), false}}));
}

// A sidecar in the form darktable writes it on import, rated \p rating.
std::string darktableStyle(const std::string& rating) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:darktable=\"http://darktable.sf.net/\"\n"
         "   xmp:Rating=\"" +
         rating +
         "\"\n"
         "   darktable:xmp_version=\"5\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

const std::string kDoctype = "<!DOCTYPE x>" + newSidecarDocument(1);
const std::string kRefused = "This XMP document cannot be safely updated.";

// The failing sidecar's name and the error's message.
struct Failure {
  std::string sidecar;
  std::string message;

  friend bool operator==(const Failure&, const Failure&) = default;
};

std::expected<bool, Failure> failedAt(const char* sidecar, const std::string& message) {
  return std::unexpected(Failure{sidecar, message});
}

// What the folder holds before a run, what rating is written for DSC.NEF, and
// what every file holds afterwards ("" for a file that must not exist).
struct Case {
  const char* name;
  std::map<std::string, std::string> before;
  std::int64_t rating;
  std::expected<bool, Failure> answer;
  std::map<std::string, std::string> after;
};

class RateRawFileTest : public testing::TestWithParam<Case> {};

TEST_P(RateRawFileTest, WritesEverySidecarThatExistsAndCreatesOnlyNameXmp) {
  const Case& c = GetParam();
  TempFolder folder;
  folder.write("DSC.NEF", "raw");
  for (const auto& [name, bytes] : c.before)
    folder.write(name, bytes);

  const RatingResult answer = rateRawFileSequentially(c.rating, folder.url("DSC.NEF"));
  const std::expected<bool, Failure> seen =
      answer ? std::expected<bool, Failure>(*answer)
             : std::unexpected(Failure{std::string(answer.error().sidecar.lastPathComponent()),
                                       answer.error().error.message});
  EXPECT_EQ(seen, c.answer);
  for (const auto& [name, bytes] : c.after) {
    if (bytes.empty())
      EXPECT_FALSE(fs::exists(folder.path() / name)) << name;
    else
      EXPECT_EQ(folder.read(name), bytes) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RateRawFileTest,
    testing::Values(
        Case{"NothingThere", {}, 4, true, {{"DSC.xmp", newSidecarDocument(4)}, {"DSC.NEF.xmp", ""}}},
        Case{"BothRaised",
             {{"DSC.NEF.xmp", darktableStyle("1")}},
             4,
             true,
             {{"DSC.xmp", newSidecarDocument(4)}, {"DSC.NEF.xmp", darktableStyle("4")}}},
        Case{"OnlyTheWholeNameOneIsLow",
             {{"DSC.xmp", newSidecarDocument(5)}, {"DSC.NEF.xmp", darktableStyle("-1")}},
             3,
             true,
             {{"DSC.xmp", newSidecarDocument(5)}, {"DSC.NEF.xmp", darktableStyle("3")}}},
        Case{"BothHighEnough",
             {{"DSC.xmp", newSidecarDocument(5)}, {"DSC.NEF.xmp", darktableStyle("3")}},
             3,
             false,
             {{"DSC.xmp", newSidecarDocument(5)}, {"DSC.NEF.xmp", darktableStyle("3")}}},
        // Only the exact name counts: no other case, and not darktable's
        // duplicate versions.
        Case{"OtherNamesLeftAlone",
             {{"DSC.nef.xmp", darktableStyle("1")}, {"DSC_01.NEF.xmp", darktableStyle("1")}},
             2,
             true,
             {{"DSC.xmp", newSidecarDocument(2)},
              {"DSC.NEF.xmp", ""},
              {"DSC.nef.xmp", darktableStyle("1")},
              {"DSC_01.NEF.xmp", darktableStyle("1")}}},
        // A refused sidecar fails the RAW file but keeps the other from being
        // written; the first failure is the one reported.
        Case{"WholeNameOneRefused",
             {{"DSC.NEF.xmp", kDoctype}},
             2,
             failedAt("DSC.NEF.xmp", kRefused),
             {{"DSC.xmp", newSidecarDocument(2)}, {"DSC.NEF.xmp", kDoctype}}},
        Case{"BothRefused",
             {{"DSC.xmp", kDoctype}, {"DSC.NEF.xmp", kDoctype}},
             2,
             failedAt("DSC.xmp", kRefused),
             {{"DSC.xmp", kDoctype}, {"DSC.NEF.xmp", kDoctype}}},
        Case{"NameXmpRefused",
             {{"DSC.xmp", kDoctype}, {"DSC.NEF.xmp", darktableStyle("1")}},
             2,
             failedAt("DSC.xmp", kRefused),
             {{"DSC.xmp", kDoctype}, {"DSC.NEF.xmp", darktableStyle("2")}}},
        // A sidecar whose extension is spelled in capitals is the RAW file's
        // sidecar, updated under its own spelling; the exact name comes first,
        // and two variants leave no way to choose.
        Case{"CaseVariantUpdatedNotDoubled",
             {{"DSC.XMP", darktableStyle("1")}},
             4,
             true,
             {{"DSC.XMP", darktableStyle("4")}, {"DSC.xmp", ""}}},
        Case{"ExactNameBeforeItsCaseVariant",
             {{"DSC.xmp", newSidecarDocument(1)}, {"DSC.XMP", darktableStyle("1")}},
             4,
             true,
             {{"DSC.xmp", newSidecarDocument(4)}, {"DSC.XMP", darktableStyle("1")}}},
        Case{"SeveralCaseVariantsFailNamingThem",
             {{"DSC.XMP", darktableStyle("1")},
              {"DSC.Xmp", darktableStyle("2")},
              {"DSC.xMp", darktableStyle("3")},
              {"DSC.NEF.xmp", darktableStyle("1")}},
             4,
             failedAt("DSC.xmp", "The files \u201CDSC.XMP\u201D, \u201CDSC.Xmp\u201D and "
                                 "\u201CDSC.xMp\u201D differ only in letter case, so it "
                                 "isn\u2019t clear which one is the sidecar; keep one of them."),
             {{"DSC.xmp", ""},
              {"DSC.XMP", darktableStyle("1")},
              {"DSC.Xmp", darktableStyle("2")},
              {"DSC.xMp", darktableStyle("3")},
              {"DSC.NEF.xmp", darktableStyle("4")}}},
        Case{"BaseNameInAnotherCaseIsAnotherFile",
             {{"dsc.XMP", darktableStyle("1")}},
             4,
             true,
             {{"DSC.xmp", newSidecarDocument(4)}, {"dsc.XMP", darktableStyle("1")}}},
        Case{"InvalidRatingTouchesNothing",
             {{"DSC.NEF.xmp", darktableStyle("1")}},
             6,
             failedAt("DSC.xmp", "Choose a rating from 1 to 5."),
             {{"DSC.xmp", ""}, {"DSC.NEF.xmp", darktableStyle("1")}}}),
    [](const auto& test) { return std::string(test.param.name); });

// Links and folders at the whole-name place: a link to nowhere is nothing,
// and nothing is created through it; a folder is refused like any unreadable
// sidecar; a link to NAME.xmp is the same sidecar, written once.
TEST(RateRawFileTest, WholeNamePlaceHoldingALinkOrAFolder) {
  TempFolder folder;
  folder.write("dangling/DSC.NEF", "raw");
  fs::create_symlink("nowhere.xmp", folder.path() / "dangling/DSC.NEF.xmp");
  EXPECT_EQ(rateRawFileSequentially(3, folder.url("dangling/DSC.NEF")), true);
  EXPECT_FALSE(fs::exists(folder.path() / "dangling/nowhere.xmp"));

  folder.write("folder/DSC.NEF", "raw");
  fs::create_directories(folder.path() / "folder/DSC.NEF.xmp");
  const auto refused = rateRawFileSequentially(3, folder.url("folder/DSC.NEF"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().sidecar, folder.url("folder/DSC.NEF.xmp"));
  EXPECT_EQ(folder.read("folder/DSC.xmp"), newSidecarDocument(3));

  folder.write("linked/DSC.NEF", "raw");
  folder.write("linked/DSC.xmp", darktableStyle("1"));
  fs::create_symlink("DSC.xmp", folder.path() / "linked/DSC.NEF.xmp");
  EXPECT_EQ(rateRawFileSequentially(3, folder.url("linked/DSC.NEF")), true);
  EXPECT_EQ(folder.read("linked/DSC.xmp"), darktableStyle("3"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "linked/DSC.NEF.xmp"));
}

// A.CR2 and A.NEF share A.xmp, but each has its own whole-name sidecar.
TEST(RateRawFileTest, RawFilesSharingNameXmpEachKeepTheirOwn) {
  TempFolder folder;
  folder.write("A.CR2", "raw");
  folder.write("A.NEF", "raw");
  folder.write("A.CR2.xmp", darktableStyle("1"));
  folder.write("A.NEF.xmp", darktableStyle("5"));
  EXPECT_EQ(rateRawFileSequentially(4, folder.url("A.CR2")), true);
  EXPECT_EQ(rateRawFileSequentially(4, folder.url("A.NEF")), false);
  EXPECT_EQ(folder.read("A.xmp"), newSidecarDocument(4));
  EXPECT_EQ(folder.read("A.CR2.xmp"), darktableStyle("4"));
  EXPECT_EQ(folder.read("A.NEF.xmp"), darktableStyle("5"));
}

} // namespace
} // namespace quillmere
