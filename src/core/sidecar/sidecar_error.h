#pragma once

#include <cstdint>
#include <string>

namespace quillmere {

/// Why writeRating failed. Our own errors use the domain "Quillmere" and codes
/// 1–3; errors of the file and XML layers keep their own domain and code.
struct SidecarError {
  std::string domain;
  std::int64_t code = 0;
  /// Text for people; the only field the rating run shows.
  std::string message;

  friend bool operator==(const SidecarError&, const SidecarError&) = default;
};

} // namespace quillmere
