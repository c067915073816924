#pragma once

#include <cstdlib>

namespace quillmere::testing_support {

/// True when the suite runs in CI, where every fixture and tool the test
/// command installs must be present: a test that would skip for want of one
/// fails there instead.
inline bool runningInCI() {
  const char* value = std::getenv("CI");
  return value != nullptr && *value != '\0';
}

} // namespace quillmere::testing_support

/// Skips the current GoogleTest test outside CI; fails it in CI.
#define QUILLMERE_SKIP_UNLESS_CI(message)                                                          \
  do {                                                                                             \
    if (::quillmere::testing_support::runningInCI())                                               \
      FAIL() << message << " (the test command provides it, so CI must have it)";                 \
    GTEST_SKIP() << message;                                                                       \
  } while (false)
