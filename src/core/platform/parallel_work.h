#pragma once

#include <cstddef>
#include <functional>

namespace quillmere {

/// Calls \p work(i) once for every i below \p count, on up to \p threads
/// threads (the calling thread among them), taking the next i as each call
/// ends; all calls are finished on return. Where no more threads can be
/// started, the ones running do the rest.
void forEachInParallel(std::size_t count, unsigned threads,
                       const std::function<void(std::size_t)>& work);

/// The thread count the environment variable \p variable sets, for measuring:
/// its value when that is a whole number from 1 to \p most, else \p byDefault.
[[nodiscard]] unsigned threadCountSetting(const char* variable, unsigned byDefault, unsigned most);

} // namespace quillmere
