#pragma once

#include <optional>

namespace quillmere {

/// A number drawn from the system's random source, fit for a secret (a hash
/// salt); none when the source gives fewer bytes than asked for.
[[nodiscard]] std::optional<unsigned long> systemRandomNumber();

} // namespace quillmere
