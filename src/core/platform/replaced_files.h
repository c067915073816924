#pragma once

#include "core/platform/file_descriptor.h"
#include "core/platform/file_system.h"
#include "core/platform/file_url.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillmere {

/// Keeps the files that renames are about to replace alive until release(),
/// so that freeing their blocks (which on mounts with online discard waits for
/// the disk) happens off the renames' path and for many files at once. What
/// the file system shows is not affected: a replaced file is gone from its
/// folder as soon as it is renamed over.
class ReplacedFiles {
public:
  ReplacedFiles() = default;
  ReplacedFiles(const ReplacedFiles&) = delete;
  ReplacedFiles& operator=(const ReplacedFiles&) = delete;
  /// Waits until every held file is let go.
  ~ReplacedFiles();

  /// Holds the file now at \p location (any thread) and answers its version, so that the
  /// caller can tell whether it is still the file it read. Holds nothing and
  /// answers none when nothing can be opened there; the rename then frees the
  /// file as usual.
  std::optional<FileVersion> hold(const FileURL& location);

  /// Starts letting go of every held file on other threads, once the files
  /// released before are let go; without threads, lets go of them here.
  void release();

  /// Returns when every released file is let go.
  void wait();

private:
  // With m_mutex held.
  void releaseHeld();
  void waitForReleased();

  std::mutex m_mutex;
  std::vector<FileDescriptor> m_descriptors;
  std::vector<std::jthread> m_releasing;
};

} // namespace quillmere
