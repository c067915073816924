/*
 * Draws one number from the kernel with getrandom.
 */
#include "core/platform/system_random.h"

#include <sys/random.h>

namespace quillmere {

std::optional<unsigned long> systemRandomNumber() {
  unsigned long drawn = 0;
  // The comparison also catches -1, the call's failure.
  if (::getrandom(&drawn, sizeof drawn, 0) != static_cast<ssize_t>(sizeof drawn))
    return std::nullopt;
  return drawn;
}

} // namespace quillmere
