#pragma once

#include "core/platform/file_descriptor.h"
#include "core/platform/file_error.h"
#include "core/platform/file_system.h"
#include "core/platform/file_url.h"

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

/// A hidden temporary ".<name>.quillmere-XXXXXX.tmp" beside the file it is to
/// become, holding that file's new bytes; <name> is cut short where the whole
/// would pass the 255-byte name limit. Unless moved into place, it is removed
/// when this object dies.
class StagedFile {
public:
  enum class Placement {
    /// Moving into place replaces whatever file stands there.
    Replace,
    /// Moving into place fails with EEXIST when anything stands there. Where
    /// the file system can neither rename without replacing nor link, the
    /// name is looked at and the temporary renamed right after (see
    /// moveIntoPlace).
    CreateOnly,
  };
  enum class Durability {
    /// The temporary's content is on disk before write returns.
    Flushed,
    /// The caller makes it durable, by flush() or by syncing the file system.
    Deferred,
  };

  /// Writes \p bytes to a new temporary beside \p target. To replace, links at
  /// \p target are followed and the temporary takes the permission bits of the
  /// file there. On failure no temporary is left. Every error of this object
  /// is worded by fileError as a save of \p target's name. \p resolved, when
  /// given, is where \p target's links lead, already resolved beneath a chosen
  /// folder: a replacement goes there instead of where the system follows them.
  /// \p replaced, when given, is the version of the file being replaced as it
  /// was read: its permission bits and owner are taken from there instead of
  /// being looked up again (a change to them since shows in the version).
  [[nodiscard]] static std::expected<StagedFile, Error>
  write(const FileURL& target, std::string_view bytes, Placement placement, Durability durability,
        const std::optional<FileURL>& resolved = std::nullopt,
        const std::optional<FileVersion>& replaced = std::nullopt);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  /// The file that moving into place changes (links already followed).
  [[nodiscard]] const FileURL& target() const { return m_target; }
  [[nodiscard]] const FileURL& temporary() const { return m_temporary; }

  /// Makes a deferred temporary's content durable; fails with the system's error.
  [[nodiscard]] std::expected<void, Error> flush() const;

  /// Renames the temporary to the target. Afterwards the temporary is gone,
  /// whether the move succeeded or not; the target is untouched on failure.
  /// To create, the rename refuses to replace; failing that, a hard link does;
  /// failing both (FAT, exFAT, rclone), the name is confirmed free and the
  /// temporary renamed at once, so that a file another program creates in
  /// that instant is the only one that could be replaced.
  [[nodiscard]] std::expected<void, Error> moveIntoPlace();

private:
  StagedFile(FileURL target, FileURL temporary, Placement placement, std::string name);
  void discard();
  [[nodiscard]] std::expected<void, Error> renameIntoFreeName();
  [[nodiscard]] std::expected<void, Error> placed();
  /// Removes the temporary and answers the error for \p errorNumber.
  [[nodiscard]] std::expected<void, Error> failedMove(int errorNumber);

  FileURL m_target;
  FileURL m_temporary;
  /// The name that errors give: the target's name as the caller gave it.
  std::string m_name;
  Placement m_placement;
  bool m_pending = true;
};

/// True when \p name has the form of the temporaries StagedFile creates.
[[nodiscard]] bool isStagedFileName(std::string_view name);

/// A shared lock on a folder, held while temporaries of this process stand in
/// it, that tells other runs they are not leftovers. Holds nothing where the
/// folder cannot be opened or locked; the temporaries are then only unguarded.
class FolderClaim {
public:
  explicit FolderClaim(const FileURL& folder);

private:
  FileDescriptor m_fd;
};

/// Removes from \p folder the leftovers of interrupted runs: every regular
/// file named like our temporaries when no run claims the folder, otherwise
/// only those last changed longer than \p age ago. Failures are ignored.
void removeAbandonedStagedFiles(const FileURL& folder, std::chrono::seconds age);

} // namespace quillmere
