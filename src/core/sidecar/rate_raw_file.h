#pragma once

#include "core/platform/file_url.h"
#include "core/sidecar/sidecar_error.h"

#include <cstdint>
#include <expected>
#include <optional>

namespace quillmere {

/// Why rating a RAW file failed: the first of its sidecars that failed, and
/// that sidecar's error.
struct RatingError {
  FileURL sidecar;
  SidecarError error;

  friend bool operator==(const RatingError&, const RatingError&) = default;
};

/// What rating one RAW file answers. True: at least one of its sidecars was
/// written. False: none needed writing.
using RatingResult = std::expected<bool, RatingError>;

/// Folds the answers of one RAW file's sidecars, taken in sidecar order, into
/// the RAW file's answer: failed when any failed (naming the first), else
/// written when any was written.
class RatingOutcome {
public:
  void add(const FileURL& sidecar, const std::expected<bool, SidecarError>& answer);
  [[nodiscard]] RatingResult result() const;

private:
  std::optional<RatingError> m_failure;
  bool m_written = false;
};

/// Writes \p rating into every sidecar of \p rawFile, one after another, each
/// as writeSidecarRating does: NAME.xmp, created when missing, then
/// NAME.EXT.xmp where it exists. A sidecar that fails does not keep the other
/// from being written.
[[nodiscard]] RatingResult rateRawFile(std::int64_t rating, const FileURL& rawFile);

} // namespace quillmere
