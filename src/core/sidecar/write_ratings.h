#pragma once

#include "core/platform/file_url.h"
#include "core/sidecar/rating_result.h"
#include "core/sidecar/sidecar_change.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>

namespace quillmere {

/// How many sidecars share one flush of the file system.
inline constexpr std::size_t kRatingBatchSize = 512;

/// The most threads a rating run keeps sidecar requests in flight on.
inline constexpr unsigned kMaxRatingThreads = 64;

/// The threads a rating run works on: QUILLMERE_RATING_THREADS when it holds
/// a whole number from 1 to kMaxRatingThreads (for measuring), else the default.
[[nodiscard]] unsigned ratingThreadCount();

/// What a caller may hand a rating run besides the files; every part is
/// optional, and a run without them does exactly what it would do without.
struct RatingRunControl {
  /// Checked before each file is read. Once a stop is requested, the files
  /// read so far are committed as the last batch (each sidecar old or new,
  /// every one written made durable) and no further file is touched.
  std::stop_token stop;
  /// Told after each committed batch how many files, from the start of the
  /// list, have had their results handed out. Called on the caller's thread.
  std::function<void(std::size_t done)> onBatchCommitted;
  /// When not empty, one rating per file of the run's list, taking the place
  /// of the run's rating for that file: 1 to 5, or 0 to leave the file and its
  /// sidecars untouched (it then gets no result). Must be as long as the list.
  std::span<const std::int64_t> fileRatings;
  /// The RAW folder the files were found in. Given, a sidecar (or a folder on
  /// its way) that is a link is followed only while it lands beneath this
  /// folder, resolved from the folder's descriptor; a RAW file whose sidecar
  /// leads elsewhere fails and that sidecar is left alone. Where the folder
  /// cannot be opened, links are followed as they stand, as without it.
  std::optional<FileURL> rawFolder = std::nullopt;
  /// Told what each batch is about to change, old bytes included, before its
  /// renames: what undoing the run needs (see SidecarChangeRecorder).
  SidecarChangeRecorder recordChanges;
  /// How many threads read, stage and replace sidecars at once; 0 for
  /// ratingThreadCount(). The results are the same at every count.
  unsigned threads = 0;
};

/// The rating run of the application (rateFiles calls it). Writes \p rating
/// for each of \p rawFiles and hands each result to \p onResult in list order.
/// The results are those of rateRawFileSequentially for the files one after
/// another, on a nearly full file system too (out of space, a batch goes on in
/// smaller rounds); sidecars are flushed to disk together, and an interruption
/// at any moment leaves each sidecar either old or new. Sidecars are read,
/// staged and put in place on several threads at once (control.threads), all
/// finished on return. Temporaries left by interrupted
/// earlier runs are removed from the folders written to. Returns how many
/// files, from the start of the list, were handled (left-alone ones included):
/// all of them unless \p control stopped the run.
std::size_t writeRatings(std::int64_t rating, std::span<const FileURL> rawFiles,
                         const RatingResultHandler& onResult,
                         std::size_t batchSize = kRatingBatchSize,
                         const RatingRunControl& control = {});

} // namespace quillmere
