// Replays every input the fuzzers once failed on (and the edge cases kept beside
// them) through exactly the checks the fuzzers make. A missing or empty folder
// fails: a replay that runs nothing would pass forever.
#include "file_bytes.h"
#include "name_key_properties.h"
#include "select_rating_properties.h"
#include "sidecar_update_properties.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quillmere::testing_support {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> keptInputs(const std::string& fuzzer) {
  const fs::path folder = fs::path(QUILLMERE_SOURCE_DIR) / "fuzz" / "regressions" / fuzzer;
  std::vector<fs::path> files;
  if (fs::is_directory(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file())
        files.push_back(entry.path());
  return files;
}

TEST(FuzzRegressionsTest, EveryFuzzerHasKeptInputs) {
  for (const std::string fuzzer : {"sidecar_update", "name_key", "select_rating"})
    EXPECT_FALSE(keptInputs(fuzzer).empty()) << "fuzz/regressions/" << fuzzer;
}

TEST(FuzzRegressionsTest, SidecarUpdateHoldsForEveryKeptInput) {
  const auto inputs = keptInputs("sidecar_update");
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs)
    EXPECT_EQ(sidecarUpdateViolationForInput(fileBytes(input)), "") << input.filename();
}

TEST(FuzzRegressionsTest, NameKeysHoldForEveryKeptInput) {
  const auto inputs = keptInputs("name_key");
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs)
    EXPECT_EQ(nameKeyViolation(fileBytes(input)), "") << input.filename();
}

TEST(FuzzRegressionsTest, SelectRatingsHoldForEveryKeptInput) {
  const auto inputs = keptInputs("select_rating");
  ASSERT_FALSE(inputs.empty());
  for (const fs::path& input : inputs)
    EXPECT_EQ(selectRatingViolation(fileBytes(input)), "") << input.filename();
}

} // namespace
} // namespace quillmere::testing_support
