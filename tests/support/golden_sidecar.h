#pragma once

#include "support/file_bytes.h"

#include <filesystem>
#include <string>

namespace quillmere::testing_support {

/// What a new sidecar rated \p rating (1 to 5) must hold, byte for byte, taken
/// from the golden file rather than from the product, so that a change to the
/// product's document cannot pass unseen.
[[nodiscard]] inline std::string goldenNewSidecar(int rating) {
  std::string document =
      fileBytes(std::filesystem::path(QUILLMERE_TEST_DATA_DIR) / "sidecar/new-sidecar-rating-4.xmp");
  const std::string ratedFour = "xmp:Rating=\"4\"";
  const std::size_t at = document.find(ratedFour);
  if (at != std::string::npos)
    document.replace(at, ratedFour.size(), "xmp:Rating=\"" + std::to_string(rating) + "\"");
  return document;
}

} // namespace quillmere::testing_support
