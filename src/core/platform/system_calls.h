#pragma once

#include <cstddef>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>

namespace quillmere {

/// The system calls through which the file layer reads and changes files and
/// folders are listed. Each returns -1 and sets errno on failure, like the call
/// it stands for.
struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  /// openat: \p path relative to the open folder \p folderFd.
  int (*openAt)(int folderFd, const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t size);
  ssize_t (*write)(int fd, const void* buffer, std::size_t size);
  int (*fsync)(int fd);
  int (*syncfs)(int fd);
  /// fstatfs: which kind of file system \p fd lies on, among others.
  int (*fileSystemOf)(int fd, struct statfs* status);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  /// Moves \p from to \p to only if nothing stands at \p to.
  int (*renameNoReplace)(const char* from, const char* to);
  int (*link)(const char* from, const char* to);
  int (*unlink)(const char* path);
  /// Looks at \p path itself, not where a link there leads.
  int (*lstat)(const char* path, struct stat* status);
  /// getdents64: fills \p buffer with directory entries of \p fd; 0 at the end.
  ssize_t (*readDirectory)(int fd, void* buffer, std::size_t size);
};

/// The real calls of the operating system.
[[nodiscard]] SystemCalls realSystemCalls();

/// The table the file layer uses. Tests swap entries to make a call fail or
/// wait, and prove what a failure or a stop leaves behind; nothing else changes it.
[[nodiscard]] SystemCalls& systemCalls();

} // namespace quillmere
