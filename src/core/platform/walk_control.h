#pragma once

#include <cstdint>
#include <functional>
#include <stop_token>

namespace quillmere {

/// How far a walk has come.
struct WalkProgress {
  /// Folders whose entries have been read to their end, the root included.
  std::uint64_t folders = 0;
  /// Entries reported so far, files and folders alike.
  std::uint64_t entries = 0;

  friend bool operator==(const WalkProgress&, const WalkProgress&) = default;
};

/// Told how far a walk has come. Called on a walking thread, never twice at
/// once, at most once per kProgressInterval and once more when the walk has
/// read everything; the figures never go down.
using WalkProgressHandler = std::function<void(const WalkProgress& progress)>;

/// What a caller may hand a long walk; both parts are optional, and a walk
/// without them does exactly what it would do without a control.
struct WalkControl {
  /// Checked before each folder is read and between reads of a large folder.
  /// Once a stop is requested the walk reports no further folder and ends
  /// with WalkOutcome::Stopped.
  std::stop_token stop;
  WalkProgressHandler onProgress;
};

/// How a walk ended.
enum class WalkOutcome : std::uint8_t {
  /// Every entry that could be read was reported.
  Finished,
  /// The caller asked it to stop; what was reported is only part of the tree.
  Stopped,
};

} // namespace quillmere
