// nameKey on the names a library holds, against a plain ASCII lower-casing
// copy as the peer: the gap is what the Unicode rules cost on the fast path.
//
//   name_key_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "core/matching/file_extensions.h"
#include "core/matching/name_key.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>

namespace {

constexpr const char* kAsciiName = "IMG_0012345.CR3";
constexpr const char* kDecomposedName = "Cafe\xCC\x81_Paris_0012.NEF";
constexpr const char* kInvalidName = "DSC\xFF_0012.ARW";

void peerAsciiLowercase(benchmark::State& state) {
  const std::string name = kAsciiName;
  for (auto _ : state) {
    std::string key(name, 0, name.rfind('.'));
    std::ranges::transform(key, key.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(peerAsciiLowercase);

void nameKeyAscii(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(quillmere::nameKeyOfName(kAsciiName));
}
BENCHMARK(nameKeyAscii);

void nameKeyDecomposed(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(quillmere::nameKeyOfName(kDecomposedName));
}
BENCHMARK(nameKeyDecomposed);

void nameKeyNotUtf8(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(quillmere::nameKeyOfName(kInvalidName));
}
BENCHMARK(nameKeyNotUtf8);

void isRawNameOfSidecar(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(quillmere::isRawName("IMG_0012345.xmp"));
}
BENCHMARK(isRawNameOfSidecar);

} // namespace
