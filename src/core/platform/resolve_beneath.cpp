#include "core/platform/resolve_beneath.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace quillmere {

namespace {

// As many links as the kernel itself follows in one path.
constexpr int kMostLinks = 40;
// Far deeper than any tree a file system holds; only a broken one gets here.
constexpr int kMostLevels = 1 << 16;

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

Error leadsOutside() {
  return Error(FileErrc::leadsOutsideFolder);
}

int openBeneathByKernel(int base, const char* path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<unsigned int>(flags);
  how.mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, base, path, &how, sizeof how));
}

// openat2 said no without saying the place is unreachable: a link left the
// folder it started from (EXDEV; it may still land back inside), a rename
// raced with the walk (EAGAIN), or the kernel or a filter on system calls
// does not offer openat2 (ENOSYS, EPERM). The walk by identities decides then.
bool walkDecides(int errorNumber) {
  return errorNumber == EXDEV || errorNumber == EAGAIN || errorNumber == ENOSYS ||
         errorNumber == EPERM;
}

std::optional<FileIdentity> identityOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0)
    return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

// Whether the folder \p fd is \p root or lies below it: its parents, followed
// by "..", reach \p root before the top. ".." at a mount's root leads to the
// folder it is mounted on, so mounts are crossed as any path crosses them.
std::expected<bool, Error> liesBeneath(int fd, FileIdentity root) {
  std::optional<FileIdentity> current = identityOf(fd);
  FileDescriptor held;
  for (int level = 0; level < kMostLevels; ++level) {
    if (!current)
      return std::unexpected(posixError(errno));
    if (*current == root)
      return true;
    FileDescriptor parent(::openat(held.isOpen() ? held.get() : fd, "..", kFolderFlags));
    if (!parent.isOpen())
      return std::unexpected(posixError(errno));
    const std::optional<FileIdentity> above = identityOf(parent.get());
    if (above && *above == *current)
      return false;
    current = above;
    held = std::move(parent);
  }
  return std::unexpected(posixError(ELOOP));
}

struct OpenedFolder {
  FileDescriptor fd;
  /// The kernel has shown that it lies beneath the base it was opened from.
  bool beneathBase = false;
};

// When a folder on the way is missing, the nearest folder above it that exists
// tells whether the path was heading outside: that answer names the real
// problem better than "No such file or directory".
Error missingFolderError(int base, const std::string& path, int errorNumber, FileIdentity root) {
  std::string prefix = path;
  while (!prefix.empty()) {
    const auto slash = prefix.rfind('/');
    prefix = slash == std::string::npos ? "." : prefix.substr(0, slash == 0 ? 1 : slash);
    const FileDescriptor existing(::openat(base, prefix.c_str(), kFolderFlags));
    if (existing.isOpen()) {
      const auto beneath = liesBeneath(existing.get(), root);
      return beneath && !*beneath ? leadsOutside() : posixError(errorNumber);
    }
    if (prefix == "." || prefix == "/")
      break;
  }
  return posixError(errorNumber);
}

std::expected<OpenedFolder, Error> openFolderOnTheWay(int base, bool baseInside,
                                                      const std::string& path, FileIdentity root) {
  const bool absolute = path.starts_with('/');
  if (baseInside && !absolute) {
    FileDescriptor fd(openBeneathByKernel(base, path.c_str(), kFolderFlags, 0));
    if (fd.isOpen())
      return OpenedFolder{std::move(fd), true};
    if (!walkDecides(errno))
      return std::unexpected(posixError(errno));
  }
  const int from = absolute ? AT_FDCWD : base;
  FileDescriptor fd(::openat(from, path.c_str(), kFolderFlags));
  if (!fd.isOpen()) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      return std::unexpected(missingFolderError(from, path, error, root));
    return std::unexpected(posixError(error));
  }
  return OpenedFolder{std::move(fd), false};
}

std::expected<std::string, Error> readLink(int folder, const std::string& name) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length < 0)
      return std::unexpected(posixError(errno));
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

std::string joined(const std::string& folder, std::string_view relative) {
  if (relative.empty() || relative == ".")
    return folder;
  std::string path = folder;
  if (!path.ends_with('/'))
    path += '/';
  path += relative;
  return path;
}

bool namesAFolderItself(std::string_view name) {
  return name.empty() || name == "." || name == "..";
}

// A path as the folder that holds its last entry and that entry's name. A path
// ending in ".", ".." or "/" names a folder itself, which is then the folder.
struct SplitPath {
  std::string folder;
  std::string name;
  bool itself = false;
};

SplitPath splitPath(const std::string& path) {
  const auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (namesAFolderItself(name))
    return SplitPath{.folder = path.empty() ? std::string(".") : path, .name = ".", .itself = true};
  if (slash == std::string::npos)
    return SplitPath{.folder = ".", .name = std::move(name), .itself = false};
  return SplitPath{
      .folder = path.substr(0, slash == 0 ? 1 : slash), .name = std::move(name), .itself = false};
}

// Where the walk stands: the folder that the path still to go starts from.
struct WalkBase {
  FileDescriptor held;
  int fd = -1;
  std::string text;
  /// Shown to lie beneath the chosen folder.
  bool inside = true;
};

} // namespace

std::expected<ChosenFolder, Error> ChosenFolder::open(const FileURL& location) {
  FileDescriptor fd(::open(location.path().c_str(), kFolderFlags));
  if (!fd.isOpen())
    return std::unexpected(posixError(errno));
  const std::optional<FileIdentity> identity = identityOf(fd.get());
  if (!identity)
    return std::unexpected(posixError(errno));
  return ChosenFolder(std::move(fd), location, *identity);
}

std::expected<ResolvedPlace, Error> resolveBeneath(const ChosenFolder& folder,
                                                   std::string_view relative, FinalLink finalLink) {
  if (relative.starts_with('/'))
    return std::unexpected(posixError(EINVAL));
  WalkBase base{
      .held = {}, .fd = folder.descriptor(), .text = folder.location().path(), .inside = true};
  std::string path(relative);
  for (int links = 0;;) {
    const SplitPath split = splitPath(path);
    const std::string& folderPart = split.folder;
    const std::string_view name = split.name;
    const bool itself = split.itself;

    auto opened = openFolderOnTheWay(base.fd, base.inside, folderPart, folder.identity());
    if (!opened)
      return std::unexpected(opened.error());
    const std::string folderText =
        path.starts_with('/') ? folderPart : joined(base.text, folderPart);
    const bool shownInside = base.inside && opened->beneathBase;

    ResolvedPlace place{.folder = std::move(opened->fd),
                        .name = std::string(name),
                        .location =
                            *FileURL::fromPath(itself ? folderText : joined(folderText, name)),
                        .exists = true};
    if (!itself) {
      struct stat status {};
      if (::fstatat(place.folder.get(), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
          return std::unexpected(posixError(errno));
        place.exists = false;
      } else if (S_ISLNK(status.st_mode) && finalLink == FinalLink::Follow) {
        if (++links > kMostLinks)
          return std::unexpected(posixError(ELOOP));
        auto target = readLink(place.folder.get(), place.name);
        if (!target)
          return std::unexpected(target.error());
        if (target->empty())
          return std::unexpected(posixError(ENOENT));
        // An absolute target leaves every folder the walk knew; only the
        // identities of its parents can bring it back inside.
        const bool absolute = target->starts_with('/');
        base = WalkBase{.held = std::move(place.folder),
                        .fd = -1,
                        .text = absolute ? std::string() : folderText,
                        .inside = shownInside && !absolute};
        base.fd = base.held.get();
        path = std::move(*target);
        continue;
      }
    }

    if (!shownInside) {
      const auto beneath = liesBeneath(place.folder.get(), folder.identity());
      if (!beneath)
        return std::unexpected(beneath.error());
      if (!*beneath)
        return std::unexpected(leadsOutside());
    }
    return place;
  }
}

std::expected<bool, Error> existsBeneath(const ChosenFolder& folder, std::string_view relative) {
  auto place = resolveBeneath(folder, relative, FinalLink::Follow);
  if (!place)
    return std::unexpected(place.error());
  return place->exists;
}

std::expected<FileDescriptor, Error>
openBeneath(const ChosenFolder& folder, std::string_view relative, int flags, mode_t mode) {
  if (relative.starts_with('/'))
    return std::unexpected(posixError(EINVAL));
  const std::string path(relative);
  FileDescriptor fd(
      openBeneathByKernel(folder.descriptor(), path.c_str(), flags | O_CLOEXEC, mode));
  if (fd.isOpen())
    return fd;
  if (!walkDecides(errno))
    return std::unexpected(posixError(errno));

  const bool keepsLink =
      (flags & O_NOFOLLOW) != 0 || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  auto place = resolveBeneath(folder, relative, keepsLink ? FinalLink::Keep : FinalLink::Follow);
  if (!place)
    return std::unexpected(place.error());
  // The walk has followed the last link already; one that appears there now
  // is not followed again, so it cannot lead anywhere unchecked.
  FileDescriptor opened(
      ::openat(place->folder.get(), place->name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode));
  if (!opened.isOpen())
    return std::unexpected(posixError(errno));
  return opened;
}

} // namespace quillmere
