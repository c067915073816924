// darktable carries the rating it gave a picture into the pictures it exports;
// those exports are the selects photographers rate in: each must read as the
// rating darktable gave.
#include "core/metadata/select_rating.h"
#include "select_rating_printer.h"
#include "support/child_process.h"
#include "support/ci.h"
#include "support/picture_bytes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <string>

namespace quillmere {
namespace {

using namespace testing_support;

// The shell's status is 0 only if the program was found and ran without error; its output is
// thrown away.
bool darktableInstalled() {
  return std::system("darktable-cli --version >/dev/null 2>&1") == 0;
}

// The sidecar darktable reads for its input, as it writes one itself.
std::string darktableSidecar(int rating) {
  // The number goes in as it is, so -1, the value for a rejected picture, becomes xmp:Rating="-1".
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmp:Rating=\"" +
         std::to_string(rating) +
         "\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n";
}

struct ExportCase {
  const char* name;
  // Goes into the sidecar, not into the picture, so the export can only have it from darktable.
  int darktableRating;
  // Its extension tells darktable-cli which format to write.
  const char* exportName;
  SelectRating expected;
};

void PrintTo(const ExportCase& exportCase, std::ostream* out) {
  *out << exportCase.name;
}

class SelectRatingDarktableTest : public ::testing::TestWithParam<ExportCase> {};

// Needs the real program: it writes a plain picture with a sidecar, lets darktable export it and
// reads the rating from the export.
TEST_P(SelectRatingDarktableTest, ReadsTheRatingDarktableExported) {
  if (!darktableInstalled())
    QUILLMERE_SKIP_UNLESS_CI("darktable-cli is not installed");
  const ExportCase& exportCase = GetParam();
  TempFolder folder;
  folder.write("shoot/DSC_0001.png", minimalPng({}, 32));
  // The sidecar's name is the picture's full name, extension included, plus .xmp.
  folder.write("shoot/DSC_0001.png.xmp", darktableSidecar(exportCase.darktableRating));
  const std::string root = folder.path().string();
  ChildOptions options;
  options.stdoutPath = root + "/darktable.log";
  // Both streams share one log, which the failure message below prints.
  options.stderrPath = options.stdoutPath;
  // Settings and cache go into the temporary folder and the library stays in memory, so the run
  // neither depends on nor changes the darktable set-up of whoever runs the tests.
  const pid_t pid =
      spawnProgram("/usr/bin/env",
                   {"darktable-cli", root + "/shoot/DSC_0001.png", root + "/shoot/DSC_0001.png.xmp",
                    root + "/selects/" + exportCase.exportName, "--core", "--configdir",
                    root + "/config", "--cachedir", root + "/cache", "--library", ":memory:"},
                   options);
  // Waiting comes first: the export is complete only once the process has ended, and after a
  // failed run there is nothing to read.
  ASSERT_EQ(waitForExit(pid), 0) << folder.read("darktable.log");

  const auto rating = readSelectRating(folder.url(std::string("selects/") + exportCase.exportName));
  ASSERT_TRUE(rating.has_value()) << rating.error().message;
  EXPECT_EQ(*rating, exportCase.expected);
}

// The two formats carry metadata in different structures, a segment in JPEG and a tag in TIFF, so
// both are exported.
INSTANTIATE_TEST_SUITE_P(
    Exports, SelectRatingDarktableTest,
    ::testing::Values(ExportCase{"jpeg_four_stars", 4, "DSC_0001.jpg", SelectRating::rated(4)},
                      ExportCase{"tiff_two_stars", 2, "DSC_0001.tif", SelectRating::rated(2)},
                      ExportCase{"jpeg_rejected", -1, "DSC_0001-rejected.jpg",
                                 SelectRating::rejected()}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace quillmere
