/*
 * Fills a table of function pointers with the operating system's calls and keeps one copy for the
 * process, which StagedFile calls through.
 */
#include "core/platform/system_calls.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace quillmere {

namespace {

// The system's open is variadic, so its address does not fit the table's three-argument pointer;
// this wrapper does.
int openFile(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

int openFileAt(int folderFd, const char* path, int flags, mode_t mode) {
  return ::openat(folderFd, path, flags, mode);
}

int renameWithoutReplacing(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

} // namespace

SystemCalls realSystemCalls() {
  return SystemCalls{
      .open = openFile,
      .openAt = openFileAt,
      .read = ::read,
      .write = ::write,
      .fsync = ::fsync,
      .syncfs = ::syncfs,
      .fileSystemOf = ::fstatfs,
      .close = ::close,
      .rename = ::rename,
      .renameNoReplace = renameWithoutReplacing,
      .link = ::link,
      .unlink = ::unlink,
      .lstat = ::lstat,
      .readDirectory = ::getdents64,
  };
}

SystemCalls& systemCalls() {
  // Initialised once, even when threads race for the first call; an entry swapped later reaches
  // callers through the same reference.
  static SystemCalls calls = realSystemCalls();
  return calls;
}

} // namespace quillmere
