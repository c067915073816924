/*
 * Shares out indexes through one atomic counter, so a slow item holds up only the thread that took
 * it, and reads thread counts from the environment.
 */
#include "core/platform/parallel_work.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmere {

void forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next = 0;
  const auto takeAll = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
      work(i);
  };
  // The caller is one of the threads: 8 threads for 3 items start 2 helpers, and no items start
  // none.
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1U), count) - (count > 0);
  // Declared after the counter and lambda that the threads use, so it is destroyed first, joining
  // them while both still exist.
  std::vector<std::jthread> started;
  started.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      started.emplace_back(takeAll);
    } catch (const std::system_error&) {
      break;
    }
  }
  takeAll();
}

unsigned threadCountSetting(const char* variable, unsigned byDefault, unsigned most) {
  const char* setting = std::getenv(variable);
  if (setting == nullptr)
    return byDefault;
  const std::string_view text(setting);
  unsigned count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  // Checking the end refuses "4x", which parses as 4.
  if (error != std::errc{} || end != text.data() + text.size() || count < 1 || count > most)
    return byDefault;
  return count;
}

} // namespace quillmere
