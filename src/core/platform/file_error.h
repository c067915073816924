#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

/// Why a file operation failed: the system's error number in the domain "POSIX",
/// with the system's own text for it, fit to show a person as it is.
struct FileError {
  std::string domain;
  std::int64_t code = 0;
  std::string message;

  friend bool operator==(const FileError&, const FileError&) = default;
};

/// The error for the system error number \p errorNumber.
[[nodiscard]] FileError posixError(int errorNumber);

} // namespace quillmere
