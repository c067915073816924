#pragma once

#include <string>
#include <string_view>

namespace quillmere::testing_support {

/// Checks what must hold when any bytes are read as a select: the reader
/// returns (no crash, no hang), with either a rating from -1 to 5 or the
/// corrupt-file error, and the same answer when the file is read again. The
/// bytes are written to one file of this process in a memory-backed folder.
/// Returns an empty string when everything held, else what failed.
[[nodiscard]] std::string selectRatingViolation(std::string_view bytes);

} // namespace quillmere::testing_support
