/*
 * Runs a table of spellings through absolutePath and compares exact strings, one rule per row. A
 * relative path is joined to the working directory.
 */
#include "core/platform/absolute_path.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace quillmere {
namespace {

TEST(AbsolutePathTest, KeepsLinksAndBytesAndDropsOnlyDotsAndSeparators) {
  const std::string cwd = std::filesystem::current_path().string();
  // The ".." parts stay because after a link they lead to the parent of its target, so
  // /shoot/link/../raw need not be /shoot/raw.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/shoot/raw", "/shoot/raw"},
      {"/shoot//raw/", "/shoot/raw"},
      {"/shoot/./raw/.", "/shoot/raw"},
      {"/shoot/link/../raw", "/shoot/link/../raw"},
      {"/", "/"},
      {"//", "/"},
      {"raw", cwd + "/raw"},
      {"./raw/", cwd + "/raw"},
      {"../raw", cwd + "/../raw"},
      {".", cwd},
      {"/caf\xC3\xA9/\xFF", "/caf\xC3\xA9/\xFF"},
  };
  for (const auto& [argument, expected] : cases) {
    SCOPED_TRACE(argument);
    EXPECT_EQ(absolutePath(argument), expected);
  }
}

} // namespace
} // namespace quillmere
