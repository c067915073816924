// matchSelects against a literal, unoptimised rendering of the matching rules
// (a map over every RAW file, candidates collected in full, the tree walked on
// the calling thread alone) on random trees whose names are dense in
// separators, letter cases and canonical twins, with the library walked on 1,
// 2 and 16 threads.

#include "core/matching/file_extensions.h"
#include "core/matching/folder_scan.h"
#include "core/matching/match_selects.h"
#include "core/matching/name_key.h"
#include "core/platform/directory_listing.h"
#include "core/text/unicode_text.h"
#include "support/name_order.h"
#include "support/temp_tree.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using testing_support::precedesInNameOrder;
using testing_support::TempTree;

// Takes the key and separator rules from the library itself (nameKey, keySeparators), which
// name_key_test.cpp pins down on their own; what is rebuilt here is the choice of a RAW file, the
// counts and the order of the lists.
MatchResult referenceMatch(const FileURL& selectsFolder, const FileURL& rawFolder) {
  auto selects = scanSelects(selectsFolder);
  // A selects folder that cannot be scanned gives the empty result rather than an error, as
  // match_selects_test.cpp also expects of a deleted one.
  if (!selects)
    return {};
  // Each key keeps every RAW file that has it: a second file must make the select ambiguous, not
  // replace the first.
  std::map<std::string, std::vector<FileURL>> rawIndex;
  walkTree(rawFolder.path(), [&](std::string_view folderPath, std::string_view name) {
    if (!isRawName(name))
      return;
    // The two parts are joined without a slash, so walkTree has to hand over folder paths that end
    // in one.
    const FileURL raw = *FileURL::fromPath(std::string(folderPath) + std::string(name));
    rawIndex[nameKey(raw)].push_back(raw);
  });

  const auto byName = [](const auto& a, const auto& b) {
    return precedesInNameOrder(a.lastPathComponent(), b.lastPathComponent());
  };
  // Results are appended in the order selects are visited, so sorting first fixes the order of
  // matchedRAWs and the numbers in rawOfMatchedSelect.
  std::ranges::stable_sort(*selects, byName);

  MatchResult result;
  for (const FileURL& select : *selects) {
    const std::string key = nameKey(select);
    std::vector<FileURL> candidates;
    // A key that exists as a whole ends the search, even when several files share it. With X.CR2,
    // X_1.CR2 and x_1.NEF, X_1.jpg gets the two files of x_1 and is not shortened to x.
    if (rawIndex.contains(key)) {
      candidates = rawIndex[key];
    } else {
      for (std::size_t offset = 0; offset < key.size();) {
        // nextCodePoint moves offset past the code point it returns, so the start is saved first
        // and the loop header needs no increment. For a_b_c the separators start at 1 and 3, which
        // gives the prefixes a and a_b.
        const std::size_t start = offset;
        if (!keySeparators.contains(nextCodePoint(key, offset)))
          continue;
        const auto found = rawIndex.find(key.substr(0, start));
        // Files of all prefixes are pooled; the longest prefix has no precedence, so one file
        // under a and one under a_b make two candidates.
        if (found != rawIndex.end())
          candidates.insert(candidates.end(), found->second.begin(), found->second.end());
      }
    }
    // No candidate and several candidates are treated alike: the select is reported as not found.
    if (candidates.size() != 1) {
      result.unmatchedFiles.emplace_back(select.lastPathComponent());
      continue;
    }
    ++result.matchedCount;
    // For a RAW file not yet listed, the distance to end() equals the index it gets below: with
    // two files listed, a third is number 2. The iterator is compared again before push_back,
    // which may invalidate it.
    const auto listed = std::ranges::find(result.matchedRAWs, candidates.front());
    result.rawOfMatchedSelect.push_back(
        static_cast<std::size_t>(listed - result.matchedRAWs.begin()));
    result.matchedSelects.push_back(select);
    if (listed == result.matchedRAWs.end())
      result.matchedRAWs.push_back(candidates.front());
  }
  result.notFoundCount = static_cast<std::int64_t>(result.unmatchedFiles.size());
  std::ranges::stable_sort(result.unmatchedFiles, precedesInNameOrder);
  return result;
}

// So few short tokens make equal keys and shared prefixes frequent. The last two spell the same
// letter é, once as e with a combining accent and once as a single code point; the one before them
// is a no-break space, which separates.
constexpr std::array<const char*, 14> kTokens = {
    "img", "IMG", "a", "A", "1", "_", "-", ".", " ", "(", ")", "\xC2\xA0", "e\xCC\x81", "\xC3\xA9"};
constexpr std::array<const char*, 4> kSelectExtensions = {".jpg", ".JPG", ".tif", ".png"};
constexpr std::array<const char*, 4> kRawExtensions = {".CR2", ".nef", ".DNG", ".arw"};

// At least one token is drawn, so front() is valid. A leading period gets an x before it: the
// tokens . and a give x.a.
std::string randomBase(std::mt19937& random) {
  std::string base;
  const int tokens = std::uniform_int_distribution(1, 4)(random);
  for (int i = 0; i < tokens; ++i)
    base += kTokens[std::uniform_int_distribution<std::size_t>(0, kTokens.size() - 1)(random)];
  return base.front() == '.' ? "x" + base : base;
}

template <std::size_t N>
const char* pick(std::mt19937& random, const std::array<const char*, N>& items) {
  // The distribution includes both ends, hence N - 1.
  return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// The number of threads the library is walked on, for as long as it lives.
class ScopedWalkThreads {
public:
  // Has to be constructed before the matchSelects call it is meant for.
  explicit ScopedWalkThreads(unsigned threads) {
    ::setenv("QUILLMERE_WALK_THREADS", std::to_string(threads).c_str(), 1);
  }
  // A copy would unset the variable as soon as the first of the two is destroyed.
  ScopedWalkThreads(const ScopedWalkThreads&) = delete;
  ScopedWalkThreads& operator=(const ScopedWalkThreads&) = delete;
  ~ScopedWalkThreads() { ::unsetenv("QUILLMERE_WALK_THREADS"); }
};

class MatchSelectsReferenceTest : public testing::TestWithParam<unsigned> {};

INSTANTIATE_TEST_SUITE_P(WalkThreads, MatchSelectsReferenceTest, testing::Values(1u, 2u, 16u),
                         [](const auto& instance) {
                           return "threads" + std::to_string(instance.param);
                         });

TEST_P(MatchSelectsReferenceTest, AgreesWithTheRulesOnRandomTrees) {
  const ScopedWalkThreads threads(GetParam());
  // Each seed gives its own tree, so the seed printed with a failure is enough to build that tree
  // again.
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 random(seed);
    TempTree tree;
    tree.folder("selects");
    tree.folder("raw");
    for (int i = 0; i < 40; ++i)
      tree.file("selects/" + randomBase(random) + pick(random, kSelectExtensions));
    // Twins and prefixes land in different folders, which different threads read.
    for (int i = 0; i < 40; ++i)
      tree.file("raw/" + std::to_string(i % 3) + "/" + std::to_string(i % 4) + "/" +
                randomBase(random) + pick(random, kRawExtensions));
    const MatchResult reference = referenceMatch(tree.url("selects"), tree.url("raw"));
    // The same rules apply for 1, 2 and 16 threads, so the result must not depend on which thread
    // reads a folder first.
    EXPECT_EQ(matchSelects(tree.url("selects"), tree.url("raw")), reference) << "seed " << seed;
    // A stop that is never requested and a progress report change nothing.
    const std::stop_source neverStopped;
    // This overload can come back without a result, so the comparison also demands that one is
    // present.
    EXPECT_EQ(matchSelects(tree.url("selects"), tree.url("raw"),
                           WalkControl{neverStopped.get_token(), [](const WalkProgress&) {}}),
              reference)
        << "seed " << seed;
  }
}

} // namespace
} // namespace quillmere
