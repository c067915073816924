#pragma once

#include "platform/file_url.h"

#include <cstddef>
#include <vector>

namespace quillmere {

/// Keeps the files that renames are about to replace alive until release(),
/// so that freeing their blocks (which on mounts with online discard waits for
/// the disk) happens after the renames and for many files at once. What the
/// file system shows is not affected: a replaced file is gone from its folder
/// as soon as it is renamed over.
class ReplacedFiles {
public:
  ReplacedFiles() = default;
  ReplacedFiles(const ReplacedFiles&) = delete;
  ReplacedFiles& operator=(const ReplacedFiles&) = delete;
  ~ReplacedFiles();

  /// Holds the file now at \p location. Does nothing when it cannot be opened;
  /// the rename then frees it as usual.
  void hold(const FileURL& location);

  /// Lets go of every held file, on several threads; returns when all are.
  void release();

  [[nodiscard]] std::size_t size() const { return m_descriptors.size(); }

private:
  std::vector<int> m_descriptors;
};

} // namespace quillmere
