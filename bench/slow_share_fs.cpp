// A read-only FUSE pass-through that waits a fixed time before answering each
// request, to stand in for a network share or a slow disk, where every
// directory read is a round trip. Requests are served on many threads at once,
// as a file server does, so a client that keeps several requests in flight is
// answered sooner than one that waits for each.
//
//   slow_share_fs SOURCE MOUNTPOINT [DELAY_MICROSECONDS] [FUSE OPTIONS...]
//
// Typical: slow_share_fs lib /mnt/slow 500 -o max_threads=64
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
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

int g_source = -1;
long g_delayNanoseconds = 0;

void waitOneRoundTrip() {
  timespec delay{g_delayNanoseconds / 1'000'000'000, g_delayNanoseconds % 1'000'000'000};
  while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &delay, &delay) == EINTR) {
  }
}

// FUSE paths begin with "/"; below the source folder they are relative.
const char* relative(const char* path) {
  return path[1] == '\0' ? "." : path + 1;
}

int failure() {
  return -errno;
}

int getAttributes(const char* path, struct stat* status, fuse_file_info*) {
  waitOneRoundTrip();
  return ::fstatat(g_source, relative(path), status, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : failure();
}

int readLink(const char* path, char* target, size_t size) {
  waitOneRoundTrip();
  const ssize_t length = ::readlinkat(g_source, relative(path), target, size - 1);
  if (length < 0)
    return failure();
  target[length] = '\0';
  return 0;
}

// The listing is taken in full when the folder is opened and handed out in
// pieces, one request per piece, with offsets so that the kernel asks again.
struct Listing {
  std::vector<std::string> names;
  std::vector<unsigned char> types;
};

int openFolder(const char* path, fuse_file_info* info) {
  waitOneRoundTrip();
  const int fd = ::openat(g_source, relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return failure();
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    ::close(fd);
    return failure();
  }
  auto* listing = new Listing;
  while (const dirent* entry = ::readdir(folder)) {
    listing->names.emplace_back(entry->d_name);
    listing->types.push_back(entry->d_type);
  }
  ::closedir(folder);
  info->fh = reinterpret_cast<uint64_t>(listing);
  return 0;
}

int readFolder(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* info,
               fuse_readdir_flags) {
  waitOneRoundTrip();
  const auto* listing = reinterpret_cast<const Listing*>(info->fh);
  for (auto position = static_cast<size_t>(offset); position < listing->names.size(); ++position) {
    struct stat status {};
    status.st_mode = static_cast<mode_t>(listing->types[position]) << 12;
    if (fill(buffer, listing->names[position].c_str(), &status, static_cast<off_t>(position + 1),
             static_cast<fuse_fill_dir_flags>(0)) != 0)
      break;
  }
  return 0;
}

// Releases are not waited for by the client, so they cost no round trip.
int releaseFolder(const char*, fuse_file_info* info) {
  delete reinterpret_cast<Listing*>(info->fh);
  return 0;
}

int openFile(const char* path, fuse_file_info* info) {
  waitOneRoundTrip();
  const int fd = ::openat(g_source, relative(path), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return failure();
  info->fh = static_cast<uint64_t>(fd);
  return 0;
}

int readFile(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* info) {
  waitOneRoundTrip();
  const ssize_t length = ::pread(static_cast<int>(info->fh), buffer, size, offset);
  return length < 0 ? failure() : static_cast<int>(length);
}

int releaseFile(const char*, fuse_file_info* info) {
  ::close(static_cast<int>(info->fh));
  return 0;
}

int fileSystemStatus(const char*, struct statvfs* status) {
  waitOneRoundTrip();
  return ::fstatvfs(g_source, status) == 0 ? 0 : failure();
}

void* start(fuse_conn_info*, fuse_config* config) {
  // Names and attributes are kept by the kernel for a second, as a CIFS mount
  // does by default; folder contents are asked for on every listing.
  config->entry_timeout = 1.0;
  config->attr_timeout = 1.0;
  config->negative_timeout = 1.0;
  return nullptr;
}

} // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT [DELAY_MICROSECONDS] [FUSE OPTIONS...]\n",
                 argv[0]);
    return 2;
  }
  g_source = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_source < 0) {
    std::perror(argv[1]);
    return 1;
  }
  int firstOption = 3;
  if (argc > 3 && argv[3][0] != '-') {
    g_delayNanoseconds = std::strtol(argv[3], nullptr, 10) * 1000;
    firstOption = 4;
  }

  fuse_operations operations{};
  operations.getattr = getAttributes;
  operations.readlink = readLink;
  operations.open = openFile;
  operations.read = readFile;
  operations.release = releaseFile;
  operations.statfs = fileSystemStatus;
  operations.opendir = openFolder;
  operations.readdir = readFolder;
  operations.releasedir = releaseFolder;
  operations.init = start;

  // fuse_main takes the program name, the mount point and the options; it
  // serves on several threads unless -s is given.
  std::vector<char*> fuseArguments{argv[0], argv[2], const_cast<char*>("-o"),
                                   const_cast<char*>("ro,default_permissions")};
  for (int i = firstOption; i < argc; ++i)
    fuseArguments.push_back(argv[i]);
  return fuse_main(static_cast<int>(fuseArguments.size()), fuseArguments.data(), &operations,
                   nullptr);
}
