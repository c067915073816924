// Drives the rating run over every RAW file under a folder, in path order, the
// way the apply button does over the matched RAW files. With --one-by-one it
// calls the sequential reference, rateRawFileSequentially, per file instead,
// flushing each sidecar on its own; with --controlled it hands the run a stop
// token (never set) and a progress report, as the window does.
#include "core/platform/file_url.h"
#include "core/sidecar/rating_run.h"
#include "core/sidecar/sequential_rating.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quillmere;

bool isRawName(const fs::path& path) {
  static constexpr std::array<std::string_view, 9> kRawExtensions = {
      ".cr2", ".cr3", ".nef", ".arw", ".raf", ".dng", ".iiq", ".orf", ".rw2"};
  std::string extension = path.extension().string();
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::ranges::find(kRawExtensions, extension) != kRawExtensions.end();
}

std::vector<FileURL> rawFilesUnder(const fs::path& folder) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && isRawName(entry.path()))
      paths.push_back(entry.path());
  std::ranges::sort(paths);
  std::vector<FileURL> files;
  for (const auto& path : paths)
    files.push_back(*FileURL::fromPath(fs::absolute(path).string()));
  return files;
}

RatingRunResult rateOneByOne(std::int64_t rating, const std::vector<FileURL>& files) {
  RatingRunResult result;
  for (const auto& file : files) {
    const auto answer = rateRawFileSequentially(rating, file);
    if (!answer)
      result.failures.push_back({file, answer.error().sidecar, answer.error().error});
    else if (*answer)
      ++result.rated;
    else
      ++result.alreadyRated;
  }
  return result;
}

} // namespace

RatingRunResult rateControlled(std::int64_t rating, const std::vector<FileURL>& files) {
  const std::stop_source neverStopped;
  std::atomic<std::size_t> done{0};
  return rateFiles(
      rating, files,
      [&](std::size_t filesDone, std::size_t) { done.store(filesDone, std::memory_order_relaxed); },
      {.stop = neverStopped.get_token(),
       .onBatchCommitted = {},
       .fileRatings = {},
       .rawFolder = std::nullopt,
       .recordChanges = {}});
}

int main(int argc, char** argv) {
  const std::string_view mode = argc == 4 ? std::string_view(argv[1]) : std::string_view();
  const bool oneByOne = mode == "--one-by-one";
  const bool controlled = mode == "--controlled";
  if (argc != 3 && !oneByOne && !controlled) {
    std::fprintf(stderr, "usage: %s [--one-by-one | --controlled] RATING FOLDER\n", argv[0]);
    return 2;
  }
  const std::int64_t rating = std::atoll(argv[argc - 2]);
  const auto files = rawFilesUnder(argv[argc - 1]);
  const auto result = oneByOne     ? rateOneByOne(rating, files)
                      : controlled ? rateControlled(rating, files)
                                   : rateFiles(rating, files);
  std::puts(ratingSummary(result).c_str());
  return result.failures.empty() ? 0 : 1;
}
