#include "core/metadata/select_ratings.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace quillmere {

std::vector<std::expected<SelectRating, Error>> readSelectRatings(std::span<const FileURL> selects,
                                                                  unsigned threadCount) {
  std::vector<std::expected<SelectRating, Error>> ratings(selects.size(), SelectRating::none());
  // Each thread takes the next unread select, so a slow file holds up only
  // its own thread; each answer goes to its own slot, so no lock is needed.
  std::atomic<std::size_t> next = 0;
  const auto readRemaining = [&] {
    for (std::size_t i = next++; i < selects.size(); i = next++)
      ratings[i] = readSelectRating(selects[i]);
  };
  const std::size_t helpers = std::min<std::size_t>(std::max(threadCount, 1U) - 1,
                                                    selects.size() > 0 ? selects.size() - 1 : 0);
  {
    std::vector<std::jthread> threads;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
      try {
        threads.emplace_back(readRemaining);
      } catch (const std::system_error&) {
        break;
      }
    }
    readRemaining();
  }
  return ratings;
}

} // namespace quillmere
