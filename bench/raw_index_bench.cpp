// Building the RAW index and looking keys up in it, against std::unordered_map
// over the same keys as the peer.
//
//   raw_index_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "core/matching/name_key.h"
#include "core/matching/raw_index.h"
#include "synthetic_library.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Times index construction and key lookup at a fixed size, each as a pair of benchmarks that
// differ only in the container. All four draw on one shared synthetic list, made on first use, so
// both sides see the same names. The lookup pairs build their container and keys before the timed
// loop, which leaves only the probe to be measured.
constexpr std::uint32_t kRawFiles = 300'000;

const quillmere::RawFileList& library() {
  // A function-local static is built once and lives until exit, so the returned reference stays
  // valid across benchmarks and repetitions.
  static const quillmere::RawFileList raws = [] {
    quillmere::RawFileList list;
    for (std::uint32_t number = 0; number < kRawFiles; ++number)
      list.add(folderOf(number), rawName(number));
    return list;
  }();
  return raws;
}

std::vector<std::string> lookupKeys(bool present) {
  std::vector<std::string> keys;
  // Present keys step by 61 to spread over the list: the last is 4095 * 61 = 249795, below
  // kRawFiles. Raising the count or the stride must keep that product in range. Absent keys start
  // at 300000, one past the last file number.
  for (std::uint32_t number = 0; number < 4096; ++number)
    keys.push_back(quillmere::nameKeyOfName(rawName(present ? number * 61 : kRawFiles + number)));
  return keys;
}

void buildIndex(benchmark::State& state) {
  for (auto _ : state) {
    const quillmere::RawIndex index(library());
    benchmark::DoNotOptimize(&index);
  }
  state.SetItemsProcessed(state.iterations() * kRawFiles);
}
BENCHMARK(buildIndex)->Unit(benchmark::kMillisecond);

void peerBuildUnorderedMap(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, std::vector<std::uint32_t>> index;
    for (std::uint32_t position = 0; position < kRawFiles; ++position)
      index[quillmere::nameKeyOfName(library().name(position))].push_back(position);
    benchmark::DoNotOptimize(&index);
  }
  state.SetItemsProcessed(state.iterations() * kRawFiles);
}
BENCHMARK(peerBuildUnorderedMap)->Unit(benchmark::kMillisecond);

void lookup(benchmark::State& state) {
  const quillmere::RawIndex index(library());
  const auto keys = lookupKeys(state.range(0) != 0);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.filesWithKey(keys[next]));
    // Wraps from 4095 back to 0, since the loop may run more often than there are keys.
    next = (next + 1) % keys.size();
  }
}
// The argument reaches lookupKeys through range(0): 1 probes present names, 0 absent ones.
BENCHMARK(lookup)->ArgName("hit")->Arg(1)->Arg(0);

void peerLookupUnorderedMap(benchmark::State& state) {
  std::unordered_map<std::string, std::vector<std::uint32_t>> index;
  for (std::uint32_t position = 0; position < kRawFiles; ++position)
    index[quillmere::nameKeyOfName(library().name(position))].push_back(position);
  const auto keys = lookupKeys(state.range(0) != 0);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.find(keys[next]));
    next = (next + 1) % keys.size();
  }
}
BENCHMARK(peerLookupUnorderedMap)->ArgName("hit")->Arg(1)->Arg(0);

} // namespace
