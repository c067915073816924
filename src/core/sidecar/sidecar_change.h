#pragma once

#include "core/platform/error.h"
#include "core/platform/file_url.h"

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quillmere {

/// One sidecar that a rating run changes, as undoing it needs to know it.
struct SidecarChange {
  /// The RAW file whose sidecar it is.
  FileURL rawFile;
  /// The sidecar as the run names it (NAME.xmp or NAME.EXT.xmp).
  FileURL sidecar;
  /// Its bytes before the run; none when the run creates it.
  std::optional<std::string> oldBytes;
  /// Its bytes after the run.
  std::string newBytes;

  friend bool operator==(const SidecarChange&, const SidecarChange&) = default;
};

/// Told, for each batch of a run, every change the batch is about to make,
/// after the new bytes are durable and before the first of them is renamed
/// into place. Called on the run's thread. A failure keeps the whole batch
/// from being renamed: each of its sidecars fails with that error and stays
/// as it was, so that no change is made that could not be undone.
using SidecarChangeRecorder = std::function<std::expected<void, Error>(std::span<const SidecarChange>)>;

} // namespace quillmere
