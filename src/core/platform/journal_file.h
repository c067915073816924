#pragma once

#include "core/platform/error.h"
#include "core/platform/file_descriptor.h"
#include "core/platform/file_url.h"

#include <cstdint>
#include <expected>
#include <string_view>

namespace quillmere {

/// A file that only grows, each addition on disk before it is answered: the
/// record a run keeps of what it is about to do. A failed addition is cut off
/// again, so that the file only ever holds whole additions.
class JournalFile {
public:
  /// Creates a new file at \p location holding \p header, durable with its
  /// folder entry. Fails with EEXIST when anything stands there: a journal
  /// never replaces another. Errors are worded by fileError as a save.
  [[nodiscard]] static std::expected<JournalFile, Error> create(const FileURL& location,
                                                               std::string_view header);

  /// Appends \p bytes and flushes them. On failure the file is cut back to
  /// what it held; when even that fails, every later append fails too.
  [[nodiscard]] std::expected<void, Error> append(std::string_view bytes);

private:
  JournalFile(FileDescriptor fd, FileURL location, std::uint64_t size);

  FileDescriptor m_fd;
  FileURL m_location;
  std::uint64_t m_size = 0;
  bool m_broken = false;
};

/// Removes the file at \p location (a link itself, not where it leads); the
/// caller flushes its folder (syncFolder) to make that durable. Fails with the
/// system's error, worded by fileError as a save.
[[nodiscard]] std::expected<void, Error> removeFile(const FileURL& location);

} // namespace quillmere
