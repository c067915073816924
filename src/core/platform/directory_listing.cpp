#include "core/platform/directory_listing.h"

#include "core/platform/file_descriptor.h"
#include "core/platform/progress_throttle.h"
#include "core/platform/system_calls.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmere {

namespace {

// One getdents64 call fills this much; a shoot folder of a few hundred
// entries then takes a single call plus the one that reports its end.
constexpr std::size_t kBufferSize = std::size_t{256} * 1024;

bool isHidden(std::string_view name) {
  return !name.empty() && name.front() == '.';
}

ssize_t readEntries(int fd, char* buffer) {
  return systemCalls().readDirectory(fd, buffer, kBufferSize);
}

bool always() { return true; }

// Calls onEntry(name, type) for every non-hidden entry, and keepReading()
// after each read: a false answer ends the listing there. Returns 0, or the
// errno of a read that failed; entries read before the failure were reported.
template <typename OnEntry, typename KeepReading = bool (*)()>
int forEachEntry(int fd, char* buffer, OnEntry onEntry, KeepReading keepReading = always) {
  for (;;) {
    const ssize_t filled = readEntries(fd, buffer);
    if (filled == 0)
      return 0;
    if (filled < 0)
      return errno;
    for (ssize_t position = 0; position < filled;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + position);
      // A record is only as long as its name: d_name is read up to its NUL.
      const std::string_view name(buffer + position + offsetof(dirent64, d_name));
      position += entry->d_reclen;
      if (!isHidden(name))
        onEntry(name, entry->d_type);
    }
    if (!keepReading())
      return 0;
  }
}

bool isDirectoryAt(int folderFd, std::string_view name, unsigned char type) {
  if (type != DT_UNKNOWN)
    return type == DT_DIR;
  // Some file systems leave the type out of their entries; ask without following links.
  struct stat status {};
  const std::string ownName(name);
  if (::fstatat(folderFd, ownName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  return S_ISDIR(status.st_mode);
}

constexpr int kOpenFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// O_NOFOLLOW: a folder replaced by a link between listing and opening is not entered.
constexpr int kOpenChildFlags = kOpenFolderFlags | O_NOFOLLOW;

class TreeWalker {
public:
  TreeWalker(const TreeEntryVisitor& visit, const WalkControl& control)
      : m_visit(visit), m_control(control),
        m_buffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

  WalkOutcome walk(const std::string& rootPath) {
    FileDescriptor root(::open(rootPath.c_str(), kOpenFolderFlags));
    if (root.isOpen()) {
      m_path = rootPath;
      if (m_path.empty() || m_path.back() != '/')
        m_path += '/';
      walkFolder(root);
    }
    if (m_stopped)
      return WalkOutcome::Stopped;
    if (m_control.onProgress)
      m_control.onProgress(m_progress);
    return WalkOutcome::Finished;
  }

private:
  bool isStopping() {
    m_stopped = m_stopped || m_control.stop.stop_requested();
    return m_stopped;
  }

  void reportIfDue() {
    if (m_control.onProgress && m_throttle.isDue())
      m_control.onProgress(m_progress);
  }

  // A huge folder takes many reads: the caller hears of it and can stop
  // between them.
  bool keepReading() {
    if (isStopping())
      return false;
    reportIfDue();
    return true;
  }

  void walkFolder(FileDescriptor& folder) {
    if (isStopping())
      return;
    // Subfolder names are kept NUL-separated in one string until the folder
    // has been read to its end, so the one read buffer serves every depth.
    std::string subfolders;
    forEachEntry(
        folder.get(), m_buffer.get(),
        [&](std::string_view name, unsigned char type) {
          ++m_progress.entries;
          m_visit(m_path, name);
          if (isDirectoryAt(folder.get(), name, type)) {
            subfolders += name;
            subfolders += '\0';
          }
        },
        [this] { return keepReading(); });
    if (m_stopped)
      return;
    ++m_progress.folders;
    for (std::size_t start = 0; start < subfolders.size() && !m_stopped;) {
      const std::size_t end = subfolders.find('\0', start);
      enterSubfolder(folder, std::string_view(subfolders).substr(start, end - start));
      start = end + 1;
    }
  }

  void enterSubfolder(FileDescriptor& parent, std::string_view name) {
    const std::size_t pathLength = m_path.size();
    m_path += name;
    m_path += '/';
    FileDescriptor child(openChild(parent, name));
    if (child.isOpen())
      walkFolder(child);
    m_path.resize(pathLength);
  }

  int openChild(FileDescriptor& parent, std::string_view name) {
    const std::string ownName(name);
    if (parent.isOpen()) {
      const int fd = ::openat(parent.get(), ownName.c_str(), kOpenChildFlags);
      if (fd >= 0 || errno != EMFILE)
        return fd;
      // Each level holds its folder open; a tree deeper than the descriptor
      // limit gives up the parent's and goes on by full path.
      parent.reset();
    }
    return ::open(m_path.c_str(), kOpenChildFlags);
  }

  const TreeEntryVisitor& m_visit;
  const WalkControl& m_control;
  std::unique_ptr<char[]> m_buffer;
  std::string m_path;
  WalkProgress m_progress;
  ProgressThrottle m_throttle;
  bool m_stopped = false;
};

} // namespace

std::expected<void, std::error_code> listFolder(const std::string& folderPath,
                                                const NameVisitor& visit) {
  FileDescriptor folder(::open(folderPath.c_str(), kOpenFolderFlags));
  if (!folder.isOpen())
    return std::unexpected(std::error_code(errno, std::system_category()));
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  const int failure = forEachEntry(folder.get(), buffer.get(),
                                   [&](std::string_view name, unsigned char) { visit(name); });
  if (failure != 0)
    return std::unexpected(std::error_code(failure, std::system_category()));
  return {};
}

void walkTree(const std::string& rootPath, const TreeEntryVisitor& visit) {
  static_cast<void>(walkTree(rootPath, visit, WalkControl{}));
}

WalkOutcome walkTree(const std::string& rootPath, const TreeEntryVisitor& visit,
                     const WalkControl& control) {
  return TreeWalker(visit, control).walk(rootPath);
}

} // namespace quillmere
