#pragma once

#include <string>
#include <string_view>

namespace quillmere::testing_support {

/// Updates \p document with \p rating and checks what must hold of any answer:
/// new bytes differ from the old only by a rating edit, parse again, and a
/// second update with the same rating leaves them alone. Returns an empty
/// string when everything held, else what failed.
[[nodiscard]] std::string sidecarUpdateViolation(std::string_view document, int rating);

/// The same over a fuzzer's input: its first byte picks the rating.
[[nodiscard]] std::string sidecarUpdateViolationForInput(std::string_view input);

} // namespace quillmere::testing_support
