#pragma once

#include "core/text/unicode_text.h"

#include <string_view>

namespace quillmere::testing_support {

/// True when \p a comes before \p b in name order, as a sort compares them.
[[nodiscard]] inline bool precedesInNameOrder(std::string_view a, std::string_view b) {
  return nameOrderKey(a) < nameOrderKey(b);
}

} // namespace quillmere::testing_support
