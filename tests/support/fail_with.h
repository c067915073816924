#pragma once

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace quillmere::testing_support {

namespace detail {

// A plain function pointer carries no state, so each swapped call gets a slot
// of its own for its error: two calls of the same shape can fail differently
// at the same time, and a worker thread reads the error the test set.
inline constexpr std::size_t kFailingSlots = 16;

template <typename Result, typename... Args>
struct FailingCalls {
  static inline std::array<std::atomic<int>, kFailingSlots> errors{};
  static inline std::array<const void*, kFailingSlots> owners{};
  static inline std::mutex lock;

  template <std::size_t Slot>
  static Result fail(Args...) {
    errno = errors[Slot].load();
    return -1;
  }

  template <std::size_t... Slots>
  static constexpr std::array<Result (*)(Args...), kFailingSlots>
  table(std::index_sequence<Slots...>) {
    return {&fail<Slots>...};
  }

  static Result (*assign(const void* owner, int error))(Args...) {
    static constexpr auto functions = table(std::make_index_sequence<kFailingSlots>{});
    const std::lock_guard guard(lock);
    for (std::size_t slot = 0; slot < kFailingSlots; ++slot) {
      if (owners[slot] == owner || owners[slot] == nullptr) {
        owners[slot] = owner;
        errors[slot].store(error);
        return functions[slot];
      }
    }
    std::abort();
  }
};

} // namespace detail

/// Makes \p call fail: from now on it sets errno to \p error and returns -1,
/// as a failing system call does.
///   failWith(calls->fsync, ENOSPC);
template <typename Result, typename... Args>
void failWith(Result (*&call)(Args...), int error) {
  call = detail::FailingCalls<Result, Args...>::assign(&call, error);
}

} // namespace quillmere::testing_support
