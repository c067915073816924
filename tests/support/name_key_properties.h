#pragma once

#include <string>
#include <string_view>

namespace quillmere::testing_support {

/// Checks what must hold of name keys for any input: the key of a UTF-8 name is
/// UTF-8 and NFC, and its composed and decomposed twins get the same key. The
/// input is also split at newlines into RAW names and one select (the last
/// line), whose candidate count must equal a plain search straight from the
/// rules. Returns an empty string when everything held, else what failed.
[[nodiscard]] std::string nameKeyViolation(std::string_view input);

} // namespace quillmere::testing_support
