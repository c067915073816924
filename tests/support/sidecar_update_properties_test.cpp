/*
 * Runs the update checks on each file of a corpus folder beside the repository, once for every
 * rating from 1 to 5.
 */
#include "sidecar_update_properties.h"
#include "ci.h"
#include "file_bytes.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillmere::testing_support {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  // A directory_iterator would throw on a missing folder; returning an empty list lets the test
  // decide what to do.
  if (!fs::is_directory(folder))
    return files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() != ".md")
      files.push_back(entry.path());
  return files;
}

TEST(SidecarUpdatePropertiesTest, HoldForEveryRealSidecarAndRating) {
  const auto corpus = fs::path(QUILLMERE_SOURCE_DIR) / ".." / "shared" / "xmp-corpus";
  const auto files = filesIn(corpus);
  if (files.empty())
    QUILLMERE_SKIP_UNLESS_CI("no sidecar corpus beside the repository");
  for (const fs::path& file : files) {
    // Read once for all five ratings; EXPECT_EQ carries on after a failure, so one run reports
    // every failing pair.
    const std::string document = fileBytes(file);
    for (int rating = 1; rating <= 5; ++rating)
      EXPECT_EQ(sidecarUpdateViolation(document, rating), "")
          << file.filename() << " rating " << rating;
  }
}

} // namespace
} // namespace quillmere::testing_support
