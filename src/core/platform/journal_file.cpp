/*
 * Keeps a journal through one descriptor that stays open from create onwards: each addition is
 * written whole and flushed before success is answered. m_size marks the end of the last flushed
 * addition, the point to which a failed append cuts back. The helpers return errno as a plain
 * number, so that cleanup calls cannot overwrite it before it becomes an Error.
 */
#include "core/platform/journal_file.h"

#include "core/platform/file_error.h"
#include "core/platform/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

namespace {

Error saveError(int errorNumber, const FileURL& location) {
  return fileError(errorNumber, FileAction::Save, location.lastPathComponent());
}

// 0 or the errno of the first failing write.
int writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return errno;
    }
    // A write may take only part: after 4 of 10 bytes, the remaining 6 go round again.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int flushData(int fd) {
  while (::fdatasync(fd) != 0) {
    if (errno != EINTR)
      return errno;
  }
  return 0;
}

} // namespace

JournalFile::JournalFile(FileDescriptor fd, FileURL location, std::uint64_t size)
    : m_fd(std::move(fd)), m_location(std::move(location)), m_size(size) {}

std::expected<JournalFile, Error> JournalFile::create(const FileURL& location,
                                                      std::string_view header) {
  FileDescriptor fd(
      ::open(location.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.isOpen())
    return std::unexpected(saveError(errno, location));
  int failure = writeWhole(fd.get(), header);
  if (failure == 0)
    failure = flushData(fd.get());
  // O_EXCL made the open succeed only by creating the file, so the name removed here is this
  // call's own.
  if (failure != 0) {
    ::unlink(location.path().c_str());
    return std::unexpected(saveError(failure, location));
  }
  // Flushing the file does not cover its new name in the folder, which needs a flush of its own.
  syncFolder(location.deletingLastPathComponent());
  return JournalFile(std::move(fd), location, header.size());
}

// With m_size 100, an addition that fails after 8 bytes is cut back to 100. Truncating does not
// move the write position, so it is set back too; otherwise the next addition would start at 108,
// behind a gap of zeros.
std::expected<void, Error> JournalFile::append(std::string_view bytes) {
  if (m_broken)
    return std::unexpected(saveError(EIO, m_location));
  int failure = writeWhole(m_fd.get(), bytes);
  if (failure == 0)
    failure = flushData(m_fd.get());
  if (failure == 0) {
    m_size += bytes.size();
    return {};
  }
  // A partial addition would read as damage in front of the next one.
  if (::ftruncate(m_fd.get(), static_cast<off_t>(m_size)) != 0 ||
      ::lseek(m_fd.get(), static_cast<off_t>(m_size), SEEK_SET) < 0 || flushData(m_fd.get()) != 0)
    m_broken = true;
  return std::unexpected(saveError(failure, m_location));
}

std::expected<void, Error> removeFile(const FileURL& location) {
  if (::unlink(location.path().c_str()) != 0)
    return std::unexpected(saveError(errno, location));
  return {};
}

} // namespace quillmere
