#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace quillmere::testing_support {

/// The file systems photographers' files live on, each mounted the way Linux
/// mounts it: btrfs and xfs by the kernel from images on loop devices, exFAT,
/// FAT and NTFS by their FUSE drivers, an sshfs mount of a folder that a
/// private sshd serves on 127.0.0.1, and an rclone mount of a local folder.
enum class FileSystemKind { Btrfs, Xfs, Exfat, Fat, Ntfs, Sshfs, Rclone };

/// What a test needs to know of a kind before mounting it.
struct FileSystemTraits {
  FileSystemKind kind;
  std::string_view name;
  /// Names that differ only in letter case are one name there.
  bool caseInsensitive;
  /// The programs it takes to make and mount it, from Debian packages.
  std::vector<std::string_view> programs;
};

/// All seven kinds, in a fixed order.
[[nodiscard]] const std::vector<FileSystemTraits>& fileSystemKinds();

[[nodiscard]] const FileSystemTraits& traitsOf(FileSystemKind kind);

/// The programs among those \p kind needs that are on no path searched.
[[nodiscard]] std::vector<std::string> missingPrograms(FileSystemKind kind);

/// One fresh, empty file system mounted for as long as the object lives.
/// Everything it needs (the image, the keys, the served folder, the mount
/// point) lies in its work folder. Unmounting, stopping its servers and
/// detaching its loop device are left to a watcher process started first: the
/// watcher does it when unmount() is called, when the object dies, and when
/// the test process dies in any other way (a crash, a kill, a timeout), so a
/// mount never outlives its test. Needs root, /dev/fuse and loop devices.
class MountedFileSystem {
public:
  /// Makes and mounts a file system of \p kind in \p workFolder (which must
  /// exist). On failure everything started is stopped again and the text says
  /// which step failed and what it printed.
  [[nodiscard]] static std::expected<std::unique_ptr<MountedFileSystem>, std::string>
  mount(FileSystemKind kind, const std::filesystem::path& workFolder);

  MountedFileSystem(const MountedFileSystem&) = delete;
  MountedFileSystem& operator=(const MountedFileSystem&) = delete;
  ~MountedFileSystem();

  [[nodiscard]] const FileSystemTraits& traits() const { return traitsOf(m_kind); }
  /// The mount point: where a photographer's program sees the files.
  [[nodiscard]] const std::filesystem::path& root() const { return m_mountPoint; }
  /// Where the files lie outside the mount (the folder sshd serves, the folder
  /// rclone mounts); empty for the file systems on images.
  [[nodiscard]] const std::filesystem::path& backingFolder() const { return m_backing; }

  /// Unmounts and stops everything. Answers what is still left (a mount, a
  /// loop device, a server), empty when all is gone. Idempotent.
  [[nodiscard]] std::string unmount();

private:
  MountedFileSystem(FileSystemKind kind, std::filesystem::path workFolder);
  [[nodiscard]] std::expected<void, std::string> setUp();
  [[nodiscard]] std::expected<void, std::string> makeImage(std::uintmax_t size,
                                                           std::vector<std::string> mkfs);
  [[nodiscard]] std::expected<void, std::string> mountCommand(std::vector<std::string> command);
  [[nodiscard]] std::expected<void, std::string> startSshfs();
  [[nodiscard]] std::expected<void, std::string> startRclone();
  [[nodiscard]] std::expected<void, std::string> waitUntilMounted(pid_t server,
                                                                  const std::string& logPath);
  /// Hands the watcher a shell command to run at the end, before those given
  /// earlier.
  void atEnd(const std::string& command);

  FileSystemKind m_kind;
  std::filesystem::path m_work;
  std::filesystem::path m_mountPoint;
  std::filesystem::path m_image;
  std::filesystem::path m_backing;
  /// Servers this process started (sshd, rclone), reaped after the watcher ends.
  std::vector<pid_t> m_servers;
  int m_watcherCommands = -1;
  int m_watcherDone = -1;
  bool m_unmounted = false;
};

} // namespace quillmere::testing_support
