// Runs one match the way the window or quillmere-cli does and prints its
// counts. With --controlled it hands the match a stop token (never set) and a
// progress report, as the window does, so that the two can be timed side by
// side on the same library.
#include "core/matching/match_selects.h"
#include "core/platform/file_url.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <stop_token>
#include <string_view>

int main(int argc, char** argv) {
  using namespace quillmere;
  const bool controlled = argc == 4 && std::string_view(argv[1]) == "--controlled";
  if (argc != 3 && !controlled) {
    std::fprintf(stderr, "usage: %s [--controlled] SELECTS_FOLDER RAW_FOLDER\n", argv[0]);
    return 2;
  }
  const auto folder = [](const char* argument) {
    return *FileURL::fromPath(std::filesystem::absolute(argument).string());
  };
  const FileURL selects = folder(argv[argc - 2]);
  const FileURL raws = folder(argv[argc - 1]);
  MatchResult result;
  std::atomic<std::uint64_t> walked{0};
  if (controlled) {
    const std::stop_source neverStopped;
    result = *matchSelects(selects, raws,
                           WalkControl{neverStopped.get_token(), [&](const WalkProgress& progress) {
                                         walked.store(progress.entries, std::memory_order_relaxed);
                                       }});
  } else {
    result = matchSelects(selects, raws);
  }
  std::printf("matched %lld, not found %lld, walked %llu\n",
              static_cast<long long>(result.matchedCount),
              static_cast<long long>(result.notFoundCount),
              static_cast<unsigned long long>(walked.load()));
  return 0;
}
