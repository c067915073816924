#pragma once

#include "core/platform/system_calls.h"

namespace quillmere::testing_support {

/// Restores the real system calls when it dies, whatever a test swapped in.
class ScopedSystemCalls {
public:
  ScopedSystemCalls() = default;
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;
  ~ScopedSystemCalls() { systemCalls() = realSystemCalls(); }

  SystemCalls* operator->() { return &systemCalls(); }
};

} // namespace quillmere::testing_support
