/*
 * Serves bounds-checked reads from memory or a regular file; a refused or failed read gives none
 * and leaves its reason in lastError(). Opening a file loads its head block, and later reads that
 * end inside it are copied from there without touching the budget. Other reads go to pread and are
 * charged.
 */
#include "core/platform/byte_source.h"

#include "core/platform/file_error.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

std::optional<std::string> MemoryByteSource::read(std::uint64_t offset, std::size_t length) {
  if (!fitsIn(offset, length))
    return fail(corruptFileError());
  return std::string(m_bytes.substr(static_cast<std::size_t>(offset), length));
}

namespace {

// Reads until \p length bytes are in or the file ends; -1 and errno on failure.
ssize_t readFully(int fd, char* into, std::size_t length, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = ::pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return -1;
    // End of file gives a short count, not an error: open() accepts it as a smaller file, read()
    // refuses it.
    if (got == 0)
      break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

} // namespace

std::expected<FileByteSource, Error> FileByteSource::open(const FileURL& location) {
  FileDescriptor file(::open(location.path().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.isOpen())
    return std::unexpected(posixError(errno));
  struct stat status {};
  // Asked of the open descriptor, so the checks below hold for the very file that is read later.
  if (::fstat(file.get(), &status) != 0)
    return std::unexpected(posixError(errno));
  if (S_ISDIR(status.st_mode))
    return std::unexpected(posixError(EISDIR));
  if (!S_ISREG(status.st_mode))
    return std::unexpected(posixError(EINVAL));
  FileByteSource source(std::move(file), static_cast<std::uint64_t>(status.st_size));
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(source.m_size, kHeadSize));
  source.m_headBytes = std::make_unique_for_overwrite<char[]>(wanted);
  const ssize_t got = readFully(source.m_file.get(), source.m_headBytes.get(), wanted, 0);
  if (got < 0)
    return std::unexpected(posixError(errno));
  source.m_headSize = static_cast<std::size_t>(got);
  // A file that shrank since fstat is taken at the size it has now.
  if (source.m_headSize < wanted)
    source.m_size = source.m_headSize;
  return source;
}

std::optional<std::string> FileByteSource::read(std::uint64_t offset, std::size_t length) {
  if (!fitsIn(offset, length))
    return fail(corruptFileError());
  // The sum cannot wrap, since fitsIn keeps it within the size. With a full 16384-byte head, 8
  // bytes from 16380 end at 16388, so all 8 come from pread.
  if (offset + length <= m_headSize)
    return std::string(head().substr(static_cast<std::size_t>(offset), length));
  // m_spent never passes kReadBudget, so the subtraction cannot wrap.
  if (length > kReadBudget - m_spent)
    return fail(corruptFileError());
  // Charged before the read, so a failed one costs its full length too.
  m_spent += length;
  std::string bytes(length, '\0');
  const ssize_t got = readFully(m_file.get(), bytes.data(), length, offset);
  if (got < 0)
    return fail(posixError(errno));
  if (static_cast<std::size_t>(got) < length)
    return fail(corruptFileError());
  return bytes;
}

} // namespace quillmere
