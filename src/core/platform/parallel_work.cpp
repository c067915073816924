#include "core/platform/parallel_work.h"

#include <algorithm>
#include <atomic>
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
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1U), count) - (count > 0);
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

} // namespace quillmere
