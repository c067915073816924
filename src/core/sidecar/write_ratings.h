#pragma once

#include "core/platform/file_url.h"
#include "core/sidecar/rate_raw_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace quillmere {

/// Receives the result of the RAW file at \p index, in list order.
using RatingResultHandler = std::function<void(std::size_t index, const RatingResult& result)>;

/// How many sidecars share one flush of the file system.
inline constexpr std::size_t kRatingBatchSize = 512;

/// Writes \p rating for each of \p rawFiles and hands each result to
/// \p onResult in list order. The results are those of calling rateRawFile for
/// the files one after another; sidecars are flushed to disk together, and an
/// interruption at any moment leaves each sidecar either old or new. Updates
/// are worked out on a few threads, all finished on return. Temporaries left
/// by interrupted earlier runs are removed from the folders written to.
void writeRatings(std::int64_t rating, std::span<const FileURL> rawFiles,
                  const RatingResultHandler& onResult, std::size_t batchSize = kRatingBatchSize);

} // namespace quillmere
