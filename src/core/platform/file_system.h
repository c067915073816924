#pragma once

#include "core/platform/file_error.h"
#include "core/platform/file_url.h"

#include <compare>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace quillmere {

/// Which file a path reaches: equal identities are one file, whatever the names.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;

  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

/// One state of one file: which file it is, its size and when its content
/// and its record last changed, to the nanosecond. A save by another program,
/// in place or by renaming a new file over it, changes at least one of them.
struct FileVersion {
  FileIdentity identity;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  /// What a replacement carries over: permission bits and owner. A change
  /// to them changes the record's time, so they take no part in equality.
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;

  friend bool operator==(const FileVersion& a, const FileVersion& b) {
    return a.identity == b.identity && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
           a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
  }
};

/// The version that \p status describes.
[[nodiscard]] FileVersion fileVersionOf(const struct stat& status);

/// The version of the file reached at \p location, links followed; none when
/// nothing is.
[[nodiscard]] std::optional<FileVersion> fileVersion(const FileURL& location);

/// A file's content and the version it was read from.
struct VersionedContent {
  std::string bytes;
  /// From the descriptor that was read, taken before reading.
  FileVersion version;
};

/// True when anything (a file, a folder, ...) is reached at \p location, links
/// followed; a link that leads nowhere and an unreachable path count as absent.
[[nodiscard]] bool fileExists(const FileURL& location);

/// True when a folder is reached at \p location, links followed; false for
/// anything else there. Fails with the system's error when nothing can be
/// reached there (ENOENT, ENOTDIR, EACCES...).
[[nodiscard]] std::expected<bool, Error> isFolder(const FileURL& location);

/// The file reached at \p location, links followed; none when nothing is.
[[nodiscard]] std::optional<FileIdentity> fileIdentity(const FileURL& location);

/// True when a symbolic link stands at \p location and leads nowhere.
[[nodiscard]] bool isDanglingLink(const FileURL& location);

/// The location of the file that \p location leads to through symbolic links;
/// \p location itself when it is no link or its links cannot be resolved.
[[nodiscard]] FileURL resolvingSymlinks(const FileURL& location);

/// The whole content of the file. Fails with the system's error, EISDIR for a
/// folder and EINVAL for anything else that is not a regular file, worded by
/// fileError as an open of the file: of \p shownName when given (the name the
/// person knows, where \p location is where its links lead), else of its own.
[[nodiscard]] std::expected<std::string, Error> readFile(const FileURL& location,
                                                         std::string_view shownName = {});

/// readFile, with the version of the file that was read.
[[nodiscard]] std::expected<VersionedContent, Error>
readVersionedFile(const FileURL& location, std::string_view shownName = {});

/// readVersionedFile of the entry \p name of the open folder \p folderFd, a
/// link there not followed (ELOOP): one lookup instead of one per folder of a
/// path, which on a share is one round trip instead of several.
[[nodiscard]] std::expected<VersionedContent, Error>
readVersionedFileAt(int folderFd, const std::string& name, std::string_view shownName);

/// replaceFileAtomically, done only while the file that \p location leads to is
/// still \p read: it is looked at again just before the rename. Fails with
/// FileErrc::changedSinceRead otherwise, leaving the file as the other program
/// saved it and no temporary. A save that lands between that look and the
/// rename, a few system calls later, is the only one that could be replaced.
[[nodiscard]] std::expected<void, Error>
replaceFileIfUnchanged(const FileURL& location, std::string_view bytes, const FileVersion& read,
                       const std::optional<FileURL>& resolved = std::nullopt);

/// Replaces the file at \p location (or the file its links lead to) by
/// \p bytes through a flushed temporary renamed over it, keeping its permission
/// bits. On failure the old file is as it was and no temporary is left.
/// \p resolved, when given, is where \p location's links lead, already
/// resolved beneath a chosen folder (see StagedFile::write).
[[nodiscard]] std::expected<void, Error>
replaceFileAtomically(const FileURL& location, std::string_view bytes,
                      const std::optional<FileURL>& resolved = std::nullopt);

/// Creates the file \p location holding \p bytes through a flushed temporary
/// that is moved there only if nothing stands there. Fails with EEXIST
/// otherwise; never overwrites, never leaves a partial file or a temporary.
[[nodiscard]] std::expected<void, Error> createFileExclusively(const FileURL& location,
                                                               std::string_view bytes);

/// True where a flush of the whole file system that holds \p folder does not
/// reach the files (FUSE: a share, a card's driver): there each file is to be
/// flushed on its own, best while it is still open.
[[nodiscard]] bool flushesFileByFile(const FileURL& folder);

/// Makes the entries of \p folder durable. Errors are not reported: some file
/// systems refuse to flush folders, and the entries are in place either way.
void syncFolder(const FileURL& folder);

/// Makes everything written to the file system that holds \p folder durable.
/// Fails with the system's error when any of it may not be, and with ENOTSUP
/// on a FUSE file system, whose server a flush of the whole file system never reaches.
[[nodiscard]] std::expected<void, Error> syncFileSystem(const FileURL& folder);

/// Makes the file systems that hold \p folders durable, flushing each file
/// system once however many of the folders it holds. Answers, folder by
/// folder, whether everything written there is durable; the files in a folder
/// answered false have to be flushed one by one.
[[nodiscard]] std::vector<bool> syncFileSystems(std::span<const FileURL> folders);

} // namespace quillmere
