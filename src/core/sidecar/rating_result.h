#pragma once

#include "core/platform/error.h"
#include "core/platform/file_url.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>

namespace quillmere {

/// What writing a rating into one sidecar answers. True: written. False: it
/// already held a rating at least as high, or it is missing and not to be
/// created; either way it was left as it was.
using SidecarResult = std::expected<bool, Error>;

/// Why rating a RAW file failed: the first of its sidecars that failed, and
/// that sidecar's error.
struct RatingError {
  FileURL sidecar;
  Error error;

  friend bool operator==(const RatingError&, const RatingError&) = default;
};

/// What rating one RAW file answers. True: at least one of its sidecars was
/// written. False: none needed writing.
using RatingResult = std::expected<bool, RatingError>;

/// Receives the result of the RAW file at \p index, in list order.
using RatingResultHandler = std::function<void(std::size_t index, const RatingResult& result)>;

/// Folds the answers of one RAW file's sidecars, taken in sidecar order, into
/// the RAW file's answer: failed when any failed (naming the first), else
/// written when any was written.
class RatingOutcome {
public:
  void add(const FileURL& sidecar, const SidecarResult& answer);
  [[nodiscard]] RatingResult result() const;

private:
  std::optional<RatingError> m_failure;
  bool m_written = false;
};

} // namespace quillmere
