// The hand-made tables of the match (KeyTable, the chunked RawFileList and the
// RawIndex over them) against standard containers doing the same job
// (std::unordered_set / std::unordered_map with heterogeneous lookup,
// std::vector<std::string>), at the sizes a match meets now that only the
// keys a select can ask for are indexed: a few thousand selects, a library of
// hundreds of thousands of RAW files of which only those few thousand are kept.
//
// With QUILLMERE_BENCH_LIBRARY set to a library made by generate_library.py,
// the whole match is timed too, against the same match written with the
// standard containers (checked to give the same result first).
//
//   python3 bench/generate_library.py /tmp/quillmere-bench/library-1000000 1000000
//   QUILLMERE_BENCH_LIBRARY=/tmp/quillmere-bench/library-1000000 matching_tables_bench
//     --benchmark_repetitions=7 --benchmark_report_aggregates_only=true

#include "core/matching/candidate_search.h"
#include "core/matching/file_extensions.h"
#include "core/matching/folder_scan.h"
#include "core/matching/key_table.h"
#include "core/matching/match_selects.h"
#include "core/matching/name_key.h"
#include "core/matching/raw_file_list.h"
#include "core/matching/raw_index.h"
#include "core/platform/directory_listing.h"
#include "core/text/unicode_text.h"
#include "synthetic_library.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using quillmere::FileURL;

// Hashes std::string and std::string_view alike, so that the standard
// containers are looked up with a view as the hand-made ones are.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

using StandardKeySet = std::unordered_set<std::string, StringHash, std::equal_to<>>;
using StandardIndex =
    std::unordered_map<std::string, std::vector<std::uint32_t>, StringHash, std::equal_to<>>;

// What findCandidates finds, in the standard index: how many RAW files the key
// (or else its separator prefixes) names, and the first of them.
struct StandardCandidates {
  std::size_t count = 0;
  std::uint32_t first = 0;
};

StandardCandidates findStandardCandidates(const StandardIndex& index, std::string_view key) {
  StandardCandidates found;
  const auto add = [&](std::string_view asked) {
    const auto entry = index.find(asked);
    if (entry == index.end())
      return;
    if (found.count == 0)
      found.first = entry->second.front();
    found.count += entry->second.size();
  };
  add(key);
  if (found.count == 0)
    quillmere::forEachSeparatorPrefix(key, add);
  return found;
}

// RAW files in the library, as a walk reports them (a RAW name with a
// sidecar or JPEG beside it is one RAW file among three entries).
constexpr std::uint32_t kLibraryRawFiles = 300'000;

// The selects of a shoot exported from the library: most with the RAW file's
// base name, some with an addition after a separator, as generate_library.py
// makes them.
std::vector<std::string> selectNames(std::uint32_t count) {
  std::mt19937 random(1);
  std::uniform_int_distribution<std::uint32_t> pick(0, kLibraryRawFiles - 1);
  std::vector<std::string> names;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string base = rawName(pick(random));
    base.resize(base.rfind('.'));
    switch (i % 10) {
    case 0:
      names.push_back(base + "-Edit.jpg");
      break;
    case 1:
      names.push_back(base + " (2).JPG");
      break;
    default:
      names.push_back(base + ".jpg");
    }
  }
  return names;
}

// Every key the selects can ask for: each one's own and its separator prefixes.
std::vector<std::string> askedKeys(const std::vector<std::string>& selects) {
  std::vector<std::string> keys;
  for (const std::string& select : selects) {
    const std::string key = quillmere::nameKeyOfName(select);
    keys.push_back(key);
    quillmere::forEachSeparatorPrefix(key,
                                      [&](std::string_view prefix) { keys.emplace_back(prefix); });
  }
  return keys;
}

// The key of every RAW file of the library, in walk order: what the walk asks
// the table of asked keys about.
const std::vector<std::string>& libraryKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    all.reserve(kLibraryRawFiles);
    for (std::uint32_t number = 0; number < kLibraryRawFiles; ++number)
      all.push_back(quillmere::nameKeyOfName(rawName(number)));
    return all;
  }();
  return keys;
}

// The RAW files the walk keeps: those whose key a select asks for.
std::vector<std::uint32_t> keptNumbers(const std::vector<std::string>& asked) {
  const StandardKeySet set(asked.begin(), asked.end());
  std::vector<std::uint32_t> kept;
  for (std::uint32_t number = 0; number < kLibraryRawFiles; ++number)
    if (set.contains(libraryKeys()[number]))
      kept.push_back(number);
  return kept;
}

// --- The filter of the walk: is this RAW file's key asked for? ---------------

void askedFilterKeyTable(benchmark::State& state) {
  const auto asked = askedKeys(selectNames(static_cast<std::uint32_t>(state.range(0))));
  std::size_t selectsCount = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    quillmere::KeyTable table(selectsCount * 4);
    for (const std::string& key : asked)
      table.insert(key);
    std::size_t kept = 0;
    for (const std::string& key : libraryKeys())
      kept += table.contains(key) ? 1U : 0U;
    benchmark::DoNotOptimize(kept);
  }
  state.SetItemsProcessed(state.iterations() * kLibraryRawFiles);
}

void askedFilterUnorderedSet(benchmark::State& state) {
  const auto asked = askedKeys(selectNames(static_cast<std::uint32_t>(state.range(0))));
  std::size_t selectsCount = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    StandardKeySet table;
    table.reserve(selectsCount * 4);
    for (const std::string& key : asked)
      table.emplace(key);
    std::size_t kept = 0;
    for (const std::string& key : libraryKeys())
      kept += table.contains(std::string_view(key)) ? 1U : 0U;
    benchmark::DoNotOptimize(kept);
  }
  state.SetItemsProcessed(state.iterations() * kLibraryRawFiles);
}

// --- The kept RAW files: stored, indexed by key, candidates found, URLs made --

void keptFilesHandMade(benchmark::State& state) {
  const auto selects = selectNames(static_cast<std::uint32_t>(state.range(0)));
  const auto kept = keptNumbers(askedKeys(selects));
  std::vector<std::string> selectKeys;
  for (const std::string& select : selects)
    selectKeys.push_back(quillmere::nameKeyOfName(select));
  for (auto _ : state) {
    quillmere::RawFileList raws;
    for (const std::uint32_t number : kept)
      raws.add(folderOf(number), rawName(number));
    const quillmere::RawIndex index(raws);
    std::size_t matched = 0;
    for (const std::string& key : selectKeys) {
      const quillmere::Candidates candidates = quillmere::findCandidates(index, key);
      if (candidates.isSingle())
        matched += raws.url(candidates.first).path().size();
    }
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(selects.size()));
  state.counters["kept"] = static_cast<double>(kept.size());
}

void keptFilesStandard(benchmark::State& state) {
  const auto selects = selectNames(static_cast<std::uint32_t>(state.range(0)));
  const auto kept = keptNumbers(askedKeys(selects));
  std::vector<std::string> selectKeys;
  for (const std::string& select : selects)
    selectKeys.push_back(quillmere::nameKeyOfName(select));
  for (auto _ : state) {
    std::vector<std::string> paths;
    for (const std::uint32_t number : kept)
      paths.push_back(folderOf(number) + rawName(number));
    StandardIndex index;
    for (std::uint32_t position = 0; position < paths.size(); ++position) {
      const std::string_view path = paths[position];
      index[quillmere::nameKeyOfName(path.substr(path.rfind('/') + 1))].push_back(position);
    }
    std::size_t matched = 0;
    for (const std::string& key : selectKeys) {
      const StandardCandidates found = findStandardCandidates(index, key);
      if (found.count == 1)
        matched += FileURL::fromPath(paths[found.first])->path().size();
    }
    benchmark::DoNotOptimize(matched);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(selects.size()));
  state.counters["kept"] = static_cast<double>(kept.size());
}

// Selects in a folder: a small shoot, a typical one, a very large one.
BENCHMARK(askedFilterKeyTable)->Arg(300)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(askedFilterUnorderedSet)->Arg(300)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(keptFilesHandMade)->Arg(300)->Arg(3000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(keptFilesStandard)->Arg(300)->Arg(3000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// --- The whole match on a library on disk ------------------------------------

// matchSelects written with the standard containers, step for step.
quillmere::MatchResult standardMatch(const FileURL& selectsFolder, const FileURL& rawFolder) {
  const auto selects = quillmere::scanSelects(selectsFolder);
  if (!selects)
    return {};
  struct SortedSelect {
    std::string orderKey;
    const FileURL* url;
    std::string key;
  };
  std::vector<SortedSelect> sorted;
  for (const FileURL& select : *selects)
    sorted.push_back(
        {quillmere::nameOrderKey(select.lastPathComponent()), &select, quillmere::nameKey(select)});
  std::ranges::stable_sort(sorted, std::less<>{}, &SortedSelect::orderKey);

  StandardKeySet asked;
  asked.reserve(sorted.size() * 4);
  for (const SortedSelect& select : sorted) {
    asked.emplace(select.key);
    quillmere::forEachSeparatorPrefix(select.key,
                                      [&](std::string_view prefix) { asked.emplace(prefix); });
  }
  std::vector<std::string> raws;
  std::vector<std::size_t> nameStarts;
  quillmere::walkTree(rawFolder.path(), [&](std::string_view folder, std::string_view name) {
    if (!quillmere::isRawName(name) || !asked.contains(quillmere::nameKeyOfName(name)))
      return;
    nameStarts.push_back(folder.size());
    raws.push_back(std::string(folder) + std::string(name));
  });
  StandardIndex index;
  for (std::uint32_t position = 0; position < raws.size(); ++position)
    index[quillmere::nameKeyOfName(std::string_view(raws[position]).substr(nameStarts[position]))]
        .push_back(position);

  quillmere::MatchResult result;
  std::vector<bool> listed(raws.size(), false);
  for (const SortedSelect& select : sorted) {
    const StandardCandidates found = findStandardCandidates(index, select.key);
    if (found.count != 1) {
      result.unmatchedFiles.emplace_back(select.url->lastPathComponent());
      continue;
    }
    ++result.matchedCount;
    if (listed[found.first])
      continue;
    listed[found.first] = true;
    result.matchedRAWs.push_back(*FileURL::fromPath(raws[found.first]));
  }
  result.notFoundCount = static_cast<std::int64_t>(result.unmatchedFiles.size());
  return result;
}

struct Library {
  FileURL selects;
  FileURL raw;
};

const Library* library() {
  static const std::optional<Library> found = []() -> std::optional<Library> {
    const char* root = std::getenv("QUILLMERE_BENCH_LIBRARY");
    if (root == nullptr)
      return std::nullopt;
    const auto selects = FileURL::fromPath(std::string(root) + "/selects");
    const auto raw = FileURL::fromPath(std::string(root) + "/raw");
    if (!selects || !raw)
      return std::nullopt;
    return Library{*selects, *raw};
  }();
  return found ? &*found : nullptr;
}

template <typename Match> void wholeMatch(benchmark::State& state, Match match) {
  const Library* where = library();
  if (where == nullptr) {
    state.SkipWithError("QUILLMERE_BENCH_LIBRARY is not set");
    return;
  }
  const quillmere::MatchResult expected = quillmere::matchSelects(where->selects, where->raw);
  if (!(match(where->selects, where->raw) == expected)) {
    state.SkipWithError("the two matches disagree");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(match(where->selects, where->raw));
  state.counters["matched"] = static_cast<double>(expected.matchedCount);
}

void wholeMatchHandMade(benchmark::State& state) {
  wholeMatch(state, [](const FileURL& selects, const FileURL& raw) {
    return quillmere::matchSelects(selects, raw);
  });
}

void wholeMatchStandard(benchmark::State& state) {
  wholeMatch(state, standardMatch);
}

BENCHMARK(wholeMatchHandMade)->Unit(benchmark::kMillisecond);
BENCHMARK(wholeMatchStandard)->Unit(benchmark::kMillisecond);

} // namespace
