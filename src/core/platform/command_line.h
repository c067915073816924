#pragma once

#include <string_view>

namespace quillmere {

// The one rule both command lines read their arguments by.

/// True for an option ("-h", "--json"); a lone "-" and everything else is an operand.
[[nodiscard]] constexpr bool isOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

} // namespace quillmere
