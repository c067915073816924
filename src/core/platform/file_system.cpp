/*
 * Reads whole files along with the stat data that marks the version read, puts new content in
 * place through a staged temporary, and flushes folders or file systems to disk. A read runs from
 * an open through readOpenedFile to readAll, and its FileVersion can later be given to
 * replaceFileIfUnchanged to detect a change in between. Writes share one order: stage and flush
 * the temporary, move it into place, then flush the folder. Nothing is remembered between calls,
 * and descriptors close when their owner leaves scope.
 */
#include "core/platform/file_system.h"

#include "core/platform/file_descriptor.h"
#include "core/platform/staged_file.h"
#include "core/platform/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace quillmere {

namespace {

// statfs's f_type of every file system served through /dev/fuse.
constexpr decltype(statfs::f_type) kFuseSuperMagic = 0x65735546;

// Room for files that report no size (some special files); a sidecar's
// reported size is exact, so its buffer needs no zero-filled slack.
constexpr std::size_t kMinimumRead = std::size_t{4} * 1024;

// The size is only a hint: the buffer grows if the file is longer and is cut back if it is
// shorter. With a hint of 10000 the buffer has 10001 bytes, so after 10000 are read one byte is
// still asked for, and the answer 0 ends the loop. With a hint of 0 it starts at 4096 and doubles
// when full.
std::expected<std::string, Error> readAll(int fd, std::size_t sizeHint, std::string_view name) {
  // One byte beyond the expected size, so that the end is seen without growing.
  std::string content(std::max(sizeHint + 1, kMinimumRead), '\0');
  std::size_t filled = 0;
  for (;;) {
    // Growing must come before the read: a request for zero bytes would return 0 and pass for the
    // end of the file.
    if (filled == content.size())
      content.resize(content.size() * 2);
    const ssize_t got = systemCalls().read(fd, content.data() + filled, content.size() - filled);
    // An interrupted read has transferred nothing, so the same request is repeated.
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return std::unexpected(fileError(errno, FileAction::Open, name));
    if (got == 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return content;
}

// A replacement and a creation differ only in the rename that moves the
// flushed temporary into place.
std::expected<void, Error> placeFileDurably(const FileURL& location, std::string_view bytes,
                                            StagedFile::Placement placement,
                                            const std::optional<FileURL>& resolved = std::nullopt) {
  auto staged =
      StagedFile::write(location, bytes, placement, StagedFile::Durability::Flushed, resolved);
  if (!staged)
    return std::unexpected(staged.error());
  if (auto moved = staged->moveIntoPlace(); !moved)
    return moved;
  // The rename changes the folder, which flushing the file does not cover, so the folder is
  // flushed once the new name is there.
  syncFolder(staged->target().deletingLastPathComponent());
  return {};
}

} // namespace

// Follows links, so a dangling link counts as absent, as does a path that cannot be examined.
bool fileExists(const FileURL& location) {
  return fileIdentity(location).has_value();
}

// A link to a folder counts as a folder. A missing path is an error, not false.
std::expected<bool, Error> isFolder(const FileURL& location) {
  struct stat status {};
  if (::stat(location.path().c_str(), &status) != 0)
    return std::unexpected(posixError(errno));
  return S_ISDIR(status.st_mode);
}

std::optional<FileIdentity> fileIdentity(const FileURL& location) {
  struct stat status {};
  if (::stat(location.path().c_str(), &status) != 0)
    return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

// lstat sees the link itself and fileExists follows it, so both looks are needed. A link that
// loops back to itself also counts as dangling.
bool isDanglingLink(const FileURL& location) {
  struct stat status {};
  if (::lstat(location.path().c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
    return false;
  return !fileExists(location);
}

// Only a link in the last component triggers resolving; a path with links just in its parent
// folders comes back unchanged. A dangling link is returned as given, since realpath fails on it.
FileURL resolvingSymlinks(const FileURL& location) {
  struct stat status {};
  if (::lstat(location.path().c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
    return location;
  // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
  const std::unique_ptr<char, decltype(&std::free)> resolved(
      ::realpath(location.path().c_str(), nullptr), &std::free);
  if (!resolved)
    return location;
  return FileURL::fromPath(resolved.get()).value_or(location);
}

// The change time is kept beside the modification time because programs can set the latter back,
// while the kernel sets the former.
FileVersion fileVersionOf(const struct stat& status) {
  return FileVersion{.identity = FileIdentity{status.st_dev, status.st_ino},
                     .size = status.st_size,
                     .modified = status.st_mtim,
                     .changed = status.st_ctim,
                     .mode = status.st_mode,
                     .owner = status.st_uid,
                     .group = status.st_gid};
}

std::optional<FileVersion> fileVersion(const FileURL& location) {
  struct stat status {};
  if (::stat(location.path().c_str(), &status) != 0)
    return std::nullopt;
  return fileVersionOf(status);
}

std::expected<std::string, Error> readFile(const FileURL& location, std::string_view shownName) {
  auto content = readVersionedFile(location, shownName);
  if (!content)
    return std::unexpected(std::move(content.error()));
  return std::move(content->bytes);
}

namespace {

// Non-blocking, so that a named pipe at the path cannot stall the caller.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

std::expected<VersionedContent, Error> readOpenedFile(const FileDescriptor& file,
                                                      std::string_view name) {
  if (!file.isOpen())
    return std::unexpected(fileError(errno, FileAction::Open, name));
  // Asking the descriptor, not the path, ties type, size and version to the file being read even
  // if the path is replaced. It comes before the read, so a write during the read leaves the
  // returned version older than the file.
  struct stat status {};
  if (::fstat(file.get(), &status) != 0)
    return std::unexpected(fileError(errno, FileAction::Open, name));
  // A folder can be opened for reading, so it has to be turned away here.
  if (S_ISDIR(status.st_mode))
    return std::unexpected(fileError(EISDIR, FileAction::Open, name));
  if (!S_ISREG(status.st_mode))
    return std::unexpected(fileError(EINVAL, FileAction::Open, name));
  auto bytes = readAll(file.get(), static_cast<std::size_t>(status.st_size), name);
  if (!bytes)
    return std::unexpected(std::move(bytes.error()));
  return VersionedContent{std::move(*bytes), fileVersionOf(status)};
}

} // namespace

std::expected<VersionedContent, Error> readVersionedFile(const FileURL& location,
                                                         std::string_view shownName) {
  const FileDescriptor file(systemCalls().open(location.path().c_str(), kReadFlags, 0));
  return readOpenedFile(file, shownName.empty() ? location.lastPathComponent() : shownName);
}

std::expected<VersionedContent, Error> readVersionedFileAt(int folderFd, const std::string& name,
                                                           std::string_view shownName) {
  // Unlike readVersionedFile, this refuses a link as the last component instead of following it.
  const FileDescriptor file(
      systemCalls().openAt(folderFd, name.c_str(), kReadFlags | O_NOFOLLOW, 0));
  return readOpenedFile(file, shownName);
}

// Replaces the file only while its current version equals the one in read. A file that has since
// vanished has no version, which compares unequal, so it is refused as changed too.
std::expected<void, Error> replaceFileIfUnchanged(const FileURL& location, std::string_view bytes,
                                                  const FileVersion& read,
                                                  const std::optional<FileURL>& resolved) {
  auto staged = StagedFile::write(location, bytes, StagedFile::Placement::Replace,
                                  StagedFile::Durability::Flushed, resolved);
  if (!staged)
    return std::unexpected(staged.error());
  // Looked at after the temporary is flushed, so that nothing slow stands
  // between the look and the rename.
  if (fileVersion(staged->target()) != read)
    return std::unexpected(changedSinceReadError(location.lastPathComponent()));
  if (auto moved = staged->moveIntoPlace(); !moved)
    return moved;
  syncFolder(staged->target().deletingLastPathComponent());
  return {};
}

std::expected<void, Error> replaceFileAtomically(const FileURL& location, std::string_view bytes,
                                                 const std::optional<FileURL>& resolved) {
  return placeFileDurably(location, bytes, StagedFile::Placement::Replace, resolved);
}

std::expected<void, Error> createFileExclusively(const FileURL& location, std::string_view bytes) {
  return placeFileDurably(location, bytes, StagedFile::Placement::CreateOnly);
}

void syncFolder(const FileURL& folder) {
  const FileDescriptor directory(
      systemCalls().open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!directory.isOpen())
    return;
  systemCalls().fsync(directory.get());
}

// False also covers a folder that cannot be opened or queried.
bool flushesFileByFile(const FileURL& folder) {
  const FileDescriptor directory(
      systemCalls().open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  struct statfs fileSystem {};
  return directory.isOpen() && systemCalls().fileSystemOf(directory.get(), &fileSystem) == 0 &&
         fileSystem.f_type == kFuseSuperMagic;
}

std::expected<void, Error> syncFileSystem(const FileURL& folder) {
  const FileDescriptor directory(
      systemCalls().open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!directory.isOpen())
    return std::unexpected(posixError(errno));
  // A FUSE file system never sees syncfs: the kernel flushes its own cache and
  // answers, but the server (a share, a card's driver) is told nothing. Only
  // fsync of each file reaches it there.
  struct statfs fileSystem {};
  if (systemCalls().fileSystemOf(directory.get(), &fileSystem) != 0)
    return std::unexpected(posixError(errno));
  // Reporting failure here makes syncFileSystems answer false for folders on such a volume.
  if (fileSystem.f_type == kFuseSuperMagic)
    return std::unexpected(posixError(ENOTSUP));
  if (systemCalls().syncfs(directory.get()) != 0)
    return std::unexpected(posixError(errno));
  return {};
}

// Flushes each device once and answers per folder, in input order with duplicates kept. For /a,
// /b, /a and a missing /c, with /a and /b on one device, a single successful flush gives true,
// true, true, false.
std::vector<bool> syncFileSystems(std::span<const FileURL> folders) {
  std::map<std::string, std::optional<dev_t>> deviceOfFolder;
  std::map<dev_t, FileURL> folderOfDevice;
  for (const FileURL& folder : folders) {
    // The entry starts without a device and stays so if the folder cannot be examined. It also
    // marks the path as seen, sparing repeats a second stat.
    auto [known, added] = deviceOfFolder.try_emplace(folder.path());
    if (!added)
      continue;
    if (const auto identity = fileIdentity(folder)) {
      known->second = identity->device;
      folderOfDevice.try_emplace(identity->device, folder);
    }
  }
  std::set<dev_t> synced;
  for (const auto& [device, folder] : folderOfDevice)
    if (syncFileSystem(folder))
      synced.insert(device);

  std::vector<bool> durable;
  durable.reserve(folders.size());
  for (const FileURL& folder : folders) {
    // The first loop entered every path, so at() finds each one.
    const auto& device = deviceOfFolder.at(folder.path());
    durable.push_back(device && synced.contains(*device));
  }
  return durable;
}

} // namespace quillmere
