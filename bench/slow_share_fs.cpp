// A read-write FUSE pass-through that waits a fixed time before answering each
// request, to stand in for a network share or a slow disk, where every lookup,
// open, write, flush and rename is a round trip. Requests are served on many
// threads at once, as a file server does, so a client that keeps several
// requests in flight is answered sooner than one that waits for each.
//
//   slow_share_fs SOURCE MOUNTPOINT [DELAY_MICROSECONDS] [--cache=SECONDS] [FUSE OPTIONS...]
//
// --cache is how long the kernel may keep names, attributes and the absence of
// a name before asking again: 1 s by default, as SMB and NFS clients do; 0 has
// every lookup go to the server. The kernel checks no permissions, so walking a
// path costs one lookup per name, as on a share whose server checks them;
// `-o default_permissions` has the kernel check them from attributes, one
// GETATTR per folder of a path once they have expired. Give `-o ro` for a
// read-only share.
//
// Typical: slow_share_fs lib /mnt/slow 500 --cache=0 -o max_threads=64
// Unmount with `fusermount3 -u MOUNTPOINT`.

#define FUSE_USE_VERSION 314
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

int g_source = -1;
long g_delayNanoseconds = 0;
double g_cacheSeconds = 1.0;

void waitOneRoundTrip() {
  timespec delay{g_delayNanoseconds / 1'000'000'000, g_delayNanoseconds % 1'000'000'000};
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &delay, &delay) == EINTR) {
  }
}

// FUSE paths begin with "/"; below the source folder they are relative.
const char* relative(const char* path) {
  return path[1] == '\0' ? "." : path + 1;
}

int answer(int result) {
  return result == 0 ? 0 : -errno;
}

// A share answers a request that makes or changes an entry with the entry's
// attributes, in the one round trip. The library asks this file system for
// them in a call of its own right after, on the same thread: that call is
// part of the request already waited for.
thread_local bool t_attributesInAnswer = false;

int answerWithAttributes(int result) {
  t_attributesInAnswer = result == 0;
  return answer(result);
}

int descriptorOf(const fuse_file_info* info) {
  return static_cast<int>(info->fh);
}

// Calls made through an open file carry its handle, the source's descriptor,
// and then no path (nullpath_ok).
int getAttributes(const char* path, struct stat* status, fuse_file_info* info) {
  if (!std::exchange(t_attributesInAnswer, false))
    waitOneRoundTrip();
  if (info != nullptr)
    return answer(::fstat(descriptorOf(info), status));
  return answer(::fstatat(g_source, relative(path), status, AT_SYMLINK_NOFOLLOW));
}

int readLink(const char* path, char* target, size_t size) {
  waitOneRoundTrip();
  const ssize_t length = ::readlinkat(g_source, relative(path), target, size - 1);
  if (length < 0)
    return -errno;
  target[length] = '\0';
  return 0;
}

int makeFolder(const char* path, mode_t mode) {
  waitOneRoundTrip();
  return answerWithAttributes(::mkdirat(g_source, relative(path), mode));
}

int removeFolder(const char* path) {
  waitOneRoundTrip();
  return answer(::unlinkat(g_source, relative(path), AT_REMOVEDIR));
}

int makeSymlink(const char* target, const char* path) {
  waitOneRoundTrip();
  return answerWithAttributes(::symlinkat(target, g_source, relative(path)));
}

int removeFile(const char* path) {
  waitOneRoundTrip();
  return answer(::unlinkat(g_source, relative(path), 0));
}

// The flags arrive as the program gave them; what the source's file system
// cannot do (an exchange on some, any flag on others) it refuses, and that
// refusal is the answer.
int renameEntry(const char* from, const char* to, unsigned int flags) {
  waitOneRoundTrip();
  return answer(::renameat2(g_source, relative(from), g_source, relative(to), flags));
}

int linkEntry(const char* from, const char* to) {
  waitOneRoundTrip();
  return answerWithAttributes(::linkat(g_source, relative(from), g_source, relative(to), 0));
}

int changeMode(const char* path, mode_t mode, fuse_file_info* info) {
  waitOneRoundTrip();
  if (info != nullptr)
    return answerWithAttributes(::fchmod(descriptorOf(info), mode));
  return answerWithAttributes(::fchmodat(g_source, relative(path), mode, 0));
}

int changeOwner(const char* path, uid_t owner, gid_t group, fuse_file_info* info) {
  waitOneRoundTrip();
  if (info != nullptr)
    return answerWithAttributes(::fchown(descriptorOf(info), owner, group));
  return answerWithAttributes(
      ::fchownat(g_source, relative(path), owner, group, AT_SYMLINK_NOFOLLOW));
}

int setTimes(const char* path, const timespec times[2], fuse_file_info* info) {
  waitOneRoundTrip();
  if (info != nullptr)
    return answerWithAttributes(::futimens(descriptorOf(info), times));
  return answerWithAttributes(::utimensat(g_source, relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int truncateFile(const char* path, off_t size, fuse_file_info* info) {
  waitOneRoundTrip();
  if (info != nullptr)
    return answerWithAttributes(::ftruncate(descriptorOf(info), size));
  const int fd = ::openat(g_source, relative(path), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return -errno;
  const int result = answerWithAttributes(::ftruncate(fd, size));
  ::close(fd);
  return result;
}

// The kernel has resolved the path and checked permissions already; creation
// flags belong to create, and the kernel has applied the umask to the mode.
int openFile(const char* path, fuse_file_info* info) {
  waitOneRoundTrip();
  const int fd = ::openat(g_source, relative(path),
                          (info->flags & ~(O_CREAT | O_EXCL | O_NOCTTY)) | O_CLOEXEC);
  if (fd < 0)
    return -errno;
  info->fh = static_cast<uint64_t>(fd);
  return 0;
}

int createFile(const char* path, mode_t mode, fuse_file_info* info) {
  waitOneRoundTrip();
  const int fd = ::openat(g_source, relative(path), info->flags | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0)
    return -errno;
  info->fh = static_cast<uint64_t>(fd);
  return answerWithAttributes(0);
}

int readFile(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  waitOneRoundTrip();
  const ssize_t length = ::pread(descriptorOf(info), buffer, size, offset);
  return length < 0 ? -errno : static_cast<int>(length);
}

int writeFile(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  waitOneRoundTrip();
  const ssize_t length = ::pwrite(descriptorOf(info), buffer, size, offset);
  return length < 0 ? -errno : static_cast<int>(length);
}

// close() waits for this answer, as it waits for a share's; the data went
// through with each write, so there is nothing left to send.
int flushFile(const char*, fuse_file_info*) {
  waitOneRoundTrip();
  return 0;
}

int syncFile(const char*, int dataOnly, fuse_file_info* info) {
  waitOneRoundTrip();
  const int fd = descriptorOf(info);
  return answer(dataOnly != 0 ? ::fdatasync(fd) : ::fsync(fd));
}

// Releases are not waited for by the client, so they cost no round trip.
int releaseFile(const char*, fuse_file_info* info) {
  ::close(descriptorOf(info));
  return 0;
}

int fileSystemStatus(const char*, struct statvfs* status) {
  waitOneRoundTrip();
  return answer(::fstatvfs(g_source, status));
}

// A folder is read in full when the kernel asks for its first piece and
// handed out in pieces, one request per piece, with offsets so that the
// kernel asks again. Opening a folder only to flush or lock it reads nothing.
struct Folder {
  int fd = -1;
  std::vector<std::string> names;
  std::vector<unsigned char> types;
  std::vector<ino_t> inodes;
};

Folder* folderOf(const fuse_file_info* info) {
  return reinterpret_cast<Folder*>(info->fh);
}

int openFolder(const char* path, fuse_file_info* info) {
  waitOneRoundTrip();
  const int fd = ::openat(g_source, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return -errno;
  info->fh =
      reinterpret_cast<uint64_t>(new Folder{.fd = fd, .names = {}, .types = {}, .inodes = {}});
  return 0;
}

int takeListing(Folder& folder) {
  folder.names.clear();
  folder.types.clear();
  folder.inodes.clear();
  const int fd = ::dup(folder.fd);
  if (fd < 0)
    return -errno;
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    ::close(fd);
    return -errno;
  }
  // The duplicate shares its position with the folder's descriptor.
  ::rewinddir(stream);
  while (const dirent* entry = ::readdir(stream)) {
    folder.names.emplace_back(entry->d_name);
    folder.types.push_back(entry->d_type);
    folder.inodes.push_back(entry->d_ino);
  }
  ::closedir(stream);
  return 0;
}

int readFolder(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* info,
               fuse_readdir_flags) {
  waitOneRoundTrip();
  Folder& folder = *folderOf(info);
  if (offset == 0)
    if (const int result = takeListing(folder); result != 0)
      return result;
  for (auto position = static_cast<size_t>(offset); position < folder.names.size(); ++position) {
    struct stat status {};
    status.st_mode = static_cast<mode_t>(folder.types[position]) << 12;
    status.st_ino = folder.inodes[position];
    if (fill(buffer, folder.names[position].c_str(), &status, static_cast<off_t>(position + 1),
             static_cast<fuse_fill_dir_flags>(0)) != 0)
      break;
  }
  return 0;
}

int syncFolder(const char*, int dataOnly, fuse_file_info* info) {
  waitOneRoundTrip();
  const int fd = folderOf(info)->fd;
  return answer(dataOnly != 0 ? ::fdatasync(fd) : ::fsync(fd));
}

int releaseFolder(const char*, fuse_file_info* info) {
  Folder* folder = folderOf(info);
  ::close(folder->fd);
  delete folder;
  return 0;
}

void* start(fuse_conn_info*, fuse_config* config) {
  // Folder contents are asked for on every listing.
  config->entry_timeout = g_cacheSeconds;
  config->attr_timeout = g_cacheSeconds;
  config->negative_timeout = g_cacheSeconds;
  // hard_remove stays off: a rename over an open file, or an unlink of one,
  // first moves the file aside under a hidden name that was looked up, as an
  // NFS client does (a lookup and a rename more; the hidden file goes on
  // release).
  config->nullpath_ok = 1;
  // Identities are the source's, as a share reports its server's file ids.
  config->use_ino = 1;
  // NFS and SMB clients do not wait for the server when closing a file that
  // was only read.
  config->no_rofd_flush = 1;
  return nullptr;
}

bool isNumber(const char* text) {
  return *text != '\0' && std::strspn(text, "0123456789") == std::strlen(text);
}

} // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s SOURCE MOUNTPOINT [DELAY_MICROSECONDS] [--cache=SECONDS] "
                 "[FUSE OPTIONS...]\n",
                 argv[0]);
    return 2;
  }
  g_source = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_source < 0) {
    std::perror(argv[1]);
    return 1;
  }
  int firstOption = 3;
  if (argc > firstOption && isNumber(argv[firstOption]))
    g_delayNanoseconds = std::strtol(argv[firstOption++], nullptr, 10) * 1000;
  constexpr std::string_view kCache = "--cache=";
  if (argc > firstOption && std::string_view(argv[firstOption]).starts_with(kCache)) {
    char* end = nullptr;
    g_cacheSeconds = std::strtod(argv[firstOption] + kCache.size(), &end);
    if (*end != '\0' || g_cacheSeconds < 0) {
      std::fprintf(stderr, "%s: --cache takes a number of seconds, 0 or more\n", argv[0]);
      return 2;
    }
    ++firstOption;
  }
  // Modes arrive with the caller's umask applied; the server's must not apply again.
  ::umask(0);

  fuse_operations operations{};
  operations.getattr = getAttributes;
  operations.readlink = readLink;
  operations.mkdir = makeFolder;
  operations.unlink = removeFile;
  operations.rmdir = removeFolder;
  operations.symlink = makeSymlink;
  operations.rename = renameEntry;
  operations.link = linkEntry;
  operations.chmod = changeMode;
  operations.chown = changeOwner;
  operations.truncate = truncateFile;
  operations.open = openFile;
  operations.read = readFile;
  operations.write = writeFile;
  operations.statfs = fileSystemStatus;
  operations.flush = flushFile;
  operations.release = releaseFile;
  operations.fsync = syncFile;
  operations.opendir = openFolder;
  operations.readdir = readFolder;
  operations.releasedir = releaseFolder;
  operations.fsyncdir = syncFolder;
  operations.init = start;
  operations.create = createFile;
  operations.utimens = setTimes;

  // fuse_main takes the program name, the mount point and the options; it
  // serves on several threads unless -s is given.
  std::vector<char*> fuseArguments{argv[0], argv[2]};
  for (int i = firstOption; i < argc; ++i)
    fuseArguments.push_back(argv[i]);
  return fuse_main(static_cast<int>(fuseArguments.size()), fuseArguments.data(), &operations,
                   nullptr);
}
