#include "core/platform/staged_file.h"

#include "core/platform/file_system.h"
#include "core/platform/system_calls.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unicode/utf8.h>
#include <unistd.h>
#include <utility>

namespace quillmere {

namespace {

constexpr std::string_view kInfix = ".quillmere-";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kRandomLength = 6;
constexpr int kNameAttempts = 100;

std::string randomSuffix() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string suffix;
  for (std::size_t i = 0; i < kRandomLength; ++i)
    suffix += kAlphabet[pick(generator)];
  return suffix;
}

// The part of the target's name a temporary carries. A name may be as long as
// the file system allows (255 bytes) and the temporary adds 22 bytes, so a
// long name is cut, at the start of a character where it is UTF-8, to keep the
// temporary within the limit. Shorter names keep their whole name, so the
// temporaries of earlier versions have the same form and are still cleaned up.
std::string_view temporaryStem(std::string_view name) {
  constexpr std::size_t kLongest = NAME_MAX - (1 + kInfix.size() + kRandomLength + kSuffix.size());
  if (name.size() <= kLongest)
    return name;
  auto cut = static_cast<int32_t>(kLongest);
  U8_SET_CP_START(reinterpret_cast<const uint8_t*>(name.data()), 0, cut);
  return name.substr(0, static_cast<std::size_t>(cut));
}

FileURL temporaryBeside(const FileURL& target) {
  std::string name = ".";
  name += temporaryStem(target.lastPathComponent());
  name += kInfix;
  name += randomSuffix();
  name += kSuffix;
  return target.deletingLastPathComponent().appendingPathComponent(name);
}

bool isInAlphabet(char c) {
  return kAlphabet.find(c) != std::string_view::npos;
}

std::expected<void, Error> writeAll(int fd, std::string_view bytes, std::string_view name) {
  while (!bytes.empty()) {
    const ssize_t written = systemCalls().write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      return std::unexpected(fileError(errno, FileAction::Save, name));
    // A zero-byte write on a regular file means the device will take no more.
    if (written == 0)
      return std::unexpected(fileError(ENOSPC, FileAction::Save, name));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, Error> flushAndClose(int fd, StagedFile::Durability durability,
                                         std::string_view name) {
  const bool flushed =
      durability == StagedFile::Durability::Deferred || systemCalls().fsync(fd) == 0;
  const int flushError = errno;
  // close reports deferred write errors on some file systems (NFS), so it counts.
  const bool closed = systemCalls().close(fd) == 0;
  if (!flushed)
    return std::unexpected(fileError(flushError, FileAction::Save, name));
  if (!closed)
    return std::unexpected(fileError(errno, FileAction::Save, name));
  return {};
}

// The permission bits and owner a replacement must carry over; none when the
// target is gone, so that a new file gets the usual mode.
std::optional<FileVersion> versionOf(const FileURL& location) {
  struct stat status {};
  if (::stat(location.path().c_str(), &status) != 0)
    return std::nullopt;
  return fileVersionOf(status);
}

void takeOverOwnership(int fd, const FileVersion& old) {
  ::fchmod(fd, old.mode & 07777);
  // The process never changes who it runs as.
  static const uid_t user = ::geteuid();
  static const gid_t group = ::getegid();
  // Only root, or an owner changing to one of its own groups, may do this; a
  // replacement made by someone else is theirs, as with any editor.
  if (old.owner != user || old.group != group)
    static_cast<void>(::fchown(fd, old.owner, old.group));
}

// Errors name \p name, the file the person asked for, not the temporary.
std::expected<FileDescriptor, Error> createTemporary(const FileURL& target, bool keepPrivate,
                                                     std::string_view name, FileURL& temporary) {
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  const mode_t mode = keepPrivate ? 0600 : 0666;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    temporary = temporaryBeside(target);
    FileDescriptor fd(systemCalls().open(temporary.path().c_str(), flags, mode));
    if (fd.isOpen())
      return fd;
    if (errno != EEXIST)
      return std::unexpected(fileError(errno, FileAction::Save, name));
  }
  return std::unexpected(fileError(EEXIST, FileAction::Save, name));
}

} // namespace

bool isStagedFileName(std::string_view name) {
  if (name.size() < 1 + kInfix.size() + kRandomLength + kSuffix.size() || name.front() != '.')
    return false;
  if (!name.ends_with(kSuffix))
    return false;
  name.remove_suffix(kSuffix.size());
  const auto random = name.substr(name.size() - kRandomLength);
  if (!std::ranges::all_of(random, isInAlphabet))
    return false;
  name.remove_suffix(kRandomLength);
  return name.ends_with(kInfix) && name.size() > 1 + kInfix.size();
}

namespace {

// Removes our temporaries from the open folder \p folderFd; only those older
// than \p age when one is given.
void removeStagedFiles(int folderFd, std::optional<std::chrono::seconds> age) {
  FileDescriptor listingFd(::dup(folderFd));
  if (!listingFd.isOpen())
    return;
  const auto closeDirectory = [](DIR* open) { ::closedir(open); };
  // The stream owns the descriptor from here on.
  const std::unique_ptr<DIR, decltype(closeDirectory)> directory(::fdopendir(listingFd.get()),
                                                                 closeDirectory);
  if (!directory)
    return;
  static_cast<void>(listingFd.release());
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = ::readdir(directory.get())) {
    if (!isStagedFileName(entry->d_name))
      continue;
    struct stat status {};
    if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    const auto changed = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
    if (S_ISREG(status.st_mode) && (!age || now - changed > *age))
      ::unlinkat(folderFd, entry->d_name, 0);
  }
}

FileDescriptor openFolder(const FileURL& folder) {
  return FileDescriptor(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

void removeAbandonedStagedFiles(const FileURL& folder, std::chrono::seconds age) {
  const FileDescriptor fd = openFolder(folder);
  if (!fd.isOpen())
    return;
  // A run that is writing here holds a shared claim. Without one, every
  // temporary in the folder belongs to a run that has ended; the age rule is
  // left for folders that are claimed or cannot be locked (some network file
  // systems lock only files open for writing).
  const bool unclaimed = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
  removeStagedFiles(fd.get(), unclaimed ? std::nullopt : std::optional(age));
}

FolderClaim::FolderClaim(const FileURL& folder) : m_fd(openFolder(folder)) {
  if (m_fd.isOpen() && ::flock(m_fd.get(), LOCK_SH | LOCK_NB) != 0)
    m_fd.reset();
}

StagedFile::StagedFile(FileURL target, FileURL temporary, Placement placement, std::string name)
    : m_target(std::move(target)), m_temporary(std::move(temporary)), m_name(std::move(name)),
      m_placement(placement) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : m_target(std::move(other.m_target)), m_temporary(std::move(other.m_temporary)),
      m_name(std::move(other.m_name)), m_placement(other.m_placement),
      m_pending(std::exchange(other.m_pending, false)) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
  if (this == &other)
    return *this;
  discard();
  m_target = std::move(other.m_target);
  m_temporary = std::move(other.m_temporary);
  m_name = std::move(other.m_name);
  m_placement = other.m_placement;
  m_pending = std::exchange(other.m_pending, false);
  return *this;
}

StagedFile::~StagedFile() {
  discard();
}

void StagedFile::discard() {
  if (!std::exchange(m_pending, false))
    return;
  systemCalls().unlink(m_temporary.path().c_str());
}

std::expected<StagedFile, Error> StagedFile::write(const FileURL& target, std::string_view bytes,
                                                   Placement placement, Durability durability,
                                                   const std::optional<FileURL>& resolved,
                                                   const std::optional<FileVersion>& replaced) {
  // Replacing a link would cut it loose from its file; the file it leads to is
  // what gets the new content, and the link stays a link.
  FileURL destination = placement != Placement::Replace ? target
                        : resolved                      ? *resolved
                                                        : resolvingSymlinks(target);
  const auto old = placement != Placement::Replace ? std::nullopt
                   : replaced                      ? replaced
                                                   : versionOf(destination);

  // Messages name the file as the caller knows it, even when a link leads elsewhere.
  std::string name(target.lastPathComponent());
  FileURL temporaryLocation = destination;
  auto fd = createTemporary(destination, old.has_value(), name, temporaryLocation);
  if (!fd)
    return std::unexpected(fd.error());
  StagedFile staged(std::move(destination), std::move(temporaryLocation), placement,
                    std::move(name));

  if (old)
    takeOverOwnership(fd->get(), *old);
  if (auto written = writeAll(fd->get(), bytes, staged.m_name); !written)
    return std::unexpected(written.error());
  if (auto closed = flushAndClose(fd->release(), durability, staged.m_name); !closed)
    return std::unexpected(closed.error());
  return staged;
}

std::expected<void, Error> StagedFile::flush() const {
  const int fd = systemCalls().open(m_temporary.path().c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0)
    return std::unexpected(fileError(errno, FileAction::Save, m_name));
  return flushAndClose(fd, Durability::Flushed, m_name);
}

std::expected<void, Error> StagedFile::moveIntoPlace() {
  const char* from = m_temporary.path().c_str();
  const char* to = m_target.path().c_str();
  if (m_placement == Placement::Replace)
    return systemCalls().rename(from, to) == 0 ? placed() : failedMove(errno);

  if (systemCalls().renameNoReplace(from, to) == 0)
    return placed();
  const bool unsupported = errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
  if (!unsupported)
    return failedMove(errno);
  // File systems without the no-replace rename mostly still refuse to link
  // over an existing name, which gives the same guarantee in two steps.
  if (systemCalls().link(from, to) == 0) {
    discard();
    return {};
  }
  if (errno == EEXIST)
    return failedMove(EEXIST);
  return renameIntoFreeName();
}

// The FUSE drivers of FAT and exFAT refuse links with EPERM and rclone's mount
// with EIO: what link answers there says nothing certain, so any refusal but
// EEXIST ends here, where a real fault of the disk shows again. The temporary
// is whole and flushed before the name is looked at, and no other call comes
// between the look and the rename: the only moment in which another program's
// new file at that name would be replaced is the file system's own time between
// two calls (on a network mount, also how long it trusts what it last saw of
// the folder).
std::expected<void, Error> StagedFile::renameIntoFreeName() {
  const char* to = m_target.path().c_str();
  struct stat status {};
  if (systemCalls().lstat(to, &status) == 0)
    return failedMove(EEXIST);
  if (errno != ENOENT)
    return failedMove(errno);
  if (systemCalls().rename(m_temporary.path().c_str(), to) != 0)
    return failedMove(errno);
  return placed();
}

std::expected<void, Error> StagedFile::placed() {
  m_pending = false;
  return {};
}

std::expected<void, Error> StagedFile::failedMove(int errorNumber) {
  discard();
  return std::unexpected(fileError(errorNumber, FileAction::Save, m_name));
}

} // namespace quillmere
