// Reads the own rating of every select in a folder, as a match will for its
// matched selects, and prints how many were rated, rejected, unrated and
// unreadable. The shell benchmark times it against the match itself.
//
//   select_rating_bench [--threads N] SELECTS_FOLDER
#include "core/matching/folder_scan.h"
#include "core/metadata/select_ratings.h"
#include "core/platform/absolute_path.h"

#include <charconv>
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
  using namespace quillmere;
  unsigned threads = kSelectReadThreads;
  int next = 1;
  if (argc == 4 && std::string_view(argv[1]) == "--threads") {
    const std::string_view text(argv[2]);
    if (std::from_chars(text.data(), text.data() + text.size(), threads).ec != std::errc{})
      return 2;
    next = 3;
  }
  if (next != argc - 1) {
    std::fprintf(stderr, "usage: select_rating_bench [--threads N] SELECTS_FOLDER\n");
    return 2;
  }
  const auto folder = FileURL::fromPath(absolutePath(argv[next]));
  if (!folder)
    return 2;
  const auto selects = scanSelects(*folder);
  if (!selects) {
    std::fprintf(stderr, "select_rating_bench: the folder cannot be listed\n");
    return 1;
  }
  std::size_t rated = 0;
  std::size_t rejected = 0;
  std::size_t none = 0;
  std::size_t unreadable = 0;
  for (const auto& rating : readSelectRatings(*selects, threads)) {
    if (!rating)
      ++unreadable;
    else if (rating->hasStars())
      ++rated;
    else if (rating->isRejected())
      ++rejected;
    else
      ++none;
  }
  std::printf("%zu selects: %zu rated, %zu rejected, %zu without a rating, %zu unreadable\n",
              selects->size(), rated, rejected, none, unreadable);
  return 0;
}
