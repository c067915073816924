#include "core/platform/directory_listing.h"

#include "core/platform/file_descriptor.h"
#include "core/platform/progress_throttle.h"
#include "core/platform/system_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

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

// Chosen on a 2-core machine (see the README's performance section): waiting
// for a slow disk or a share dominates, and more threads than cores keep more
// directory reads in flight; on a warm cache the extra threads mostly sleep.
constexpr unsigned kDefaultWalkThreads = 16;

// Each folder's subfolders are opened relative to it while it stays open,
// which keeps a folder swapped for a link on the way from being entered and
// spares the kernel the walk down the full path. A walk keeps at most this
// many folders open for that; beyond it, subfolders are opened by full path.
constexpr unsigned kMaxHeldFolders = 64;

unsigned heldFolderBudget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return kMaxHeldFolders;
  return static_cast<unsigned>(std::min<rlim_t>(kMaxHeldFolders, limit.rlim_cur / 8));
}

// A read folder kept open for its subfolders; closed when the last of them is open.
class HeldFolder {
public:
  HeldFolder(int fd, std::atomic<unsigned>& heldCount) : m_fd(fd), m_heldCount(heldCount) {}
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder() { m_heldCount.fetch_sub(1, std::memory_order_relaxed); }

  [[nodiscard]] int get() const { return m_fd.get(); }

private:
  FileDescriptor m_fd;
  std::atomic<unsigned>& m_heldCount;
};

// A folder found by one thread and waiting for any thread to read it.
struct PendingFolder {
  /// The folder's full path, ending in "/".
  std::string path;
  /// Where the folder's own name begins in path.
  std::size_t nameStart = 0;
  /// The folder it was listed in, while that is held open.
  std::shared_ptr<const HeldFolder> parent;
};

// One walk shared by its threads: a stack of folders waiting to be read, from
// which each idle thread takes the one found last (so the walk goes deep and
// releases folders it holds open soon), and to which each thread adds the
// subfolders of the folder it has read. Threads start as the stack grows,
// so a small tree is walked by the calling thread alone. Once a stop is
// requested, no thread takes another folder.
class ParallelWalk {
public:
  ParallelWalk(std::span<const TreeEntryVisitor> visitors, const WalkControl& control)
      : m_visitors(visitors), m_control(control), m_heldBudget(heldFolderBudget()) {
    m_threads.reserve(visitors.size());
  }
  ParallelWalk(const ParallelWalk&) = delete;
  ParallelWalk& operator=(const ParallelWalk&) = delete;

  WalkOutcome run(const std::string& rootPath) {
    FileDescriptor root(systemCalls().open(rootPath.c_str(), kOpenFolderFlags, 0));
    if (root.isOpen() && !m_visitors.empty()) {
      PendingFolder folder{.path = rootPath, .nameStart = 0, .parent = nullptr};
      if (folder.path.empty() || folder.path.back() != '/')
        folder.path += '/';
      m_busy = 1;
      work(0, std::move(folder), std::move(root));
      // Every thread has seen the walk end; the stack no longer changes.
      m_threads.clear();
    }
    if (m_stopped.load(std::memory_order_relaxed))
      return WalkOutcome::Stopped;
    if (m_control.onProgress)
      m_control.onProgress(progress());
    return WalkOutcome::Finished;
  }

private:
  // The thread's own read buffer and list of subfolders found, reused for every folder.
  struct ThreadState {
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
    std::vector<PendingFolder> found;
  };

  void work(unsigned thread, std::optional<PendingFolder> folder, FileDescriptor opened) {
    ThreadState state;
    if (folder)
      readFolder(thread, *folder, opened, state);
    while ((folder = handOver(state.found, folder.has_value()))) {
      FileDescriptor fd(openFolder(*folder));
      folder->parent.reset();
      readFolder(thread, *folder, fd, state);
    }
  }

  void readFolder(unsigned thread, const PendingFolder& folder, FileDescriptor& fd,
                  ThreadState& state) {
    state.found.clear();
    if (!fd.isOpen() || isStopping())
      return;
    const TreeEntryVisitor& visit = m_visitors[thread];
    std::uint64_t entries = 0;
    forEachEntry(
        fd.get(), state.buffer.get(),
        [&](std::string_view name, unsigned char type) {
          ++entries;
          visit(folder.path, name);
          if (isDirectoryAt(fd.get(), name, type)) {
            std::string path;
            path.reserve(folder.path.size() + name.size() + 1);
            path += folder.path;
            path += name;
            path += '/';
            state.found.push_back({std::move(path), folder.path.size(), nullptr});
          }
        },
        // Called after every read that brought entries, so each is counted
        // here. A huge folder takes many reads: the caller hears of it and can
        // stop between them.
        [&] {
          m_entries.fetch_add(std::exchange(entries, 0), std::memory_order_relaxed);
          if (isStopping())
            return false;
          reportIfDue();
          return true;
        });
    if (isStopping()) {
      state.found.clear();
      return;
    }
    m_folders.fetch_add(1, std::memory_order_relaxed);
    if (state.found.empty())
      return;
    const std::shared_ptr<const HeldFolder> held = hold(fd);
    for (PendingFolder& subfolder : state.found)
      subfolder.parent = held;
  }

  bool isStopping() {
    if (m_stopped.load(std::memory_order_relaxed))
      return true;
    if (!m_control.stop.stop_requested())
      return false;
    m_stopped.store(true, std::memory_order_relaxed);
    return true;
  }

  [[nodiscard]] WalkProgress progress() const {
    return {.folders = m_folders.load(std::memory_order_relaxed),
            .entries = m_entries.load(std::memory_order_relaxed)};
  }

  // One thread reports at a time; the others go on walking rather than wait for it.
  void reportIfDue() {
    if (!m_control.onProgress)
      return;
    const std::unique_lock lock(m_reportMutex, std::try_to_lock);
    if (lock.owns_lock() && m_throttle.isDue())
      m_control.onProgress(progress());
  }

  std::shared_ptr<const HeldFolder> hold(FileDescriptor& fd) {
    if (!m_holdFolders.load(std::memory_order_relaxed))
      return nullptr;
    if (m_heldCount.fetch_add(1, std::memory_order_relaxed) >= m_heldBudget) {
      m_heldCount.fetch_sub(1, std::memory_order_relaxed);
      return nullptr;
    }
    return std::make_shared<const HeldFolder>(fd.release(), m_heldCount);
  }

  // Adds the subfolders a thread has found, and gives it the next folder to
  // read once there is one; nothing when the walk is over.
  std::optional<PendingFolder> handOver(std::vector<PendingFolder>& found, bool wasBusy) {
    std::unique_lock lock(m_mutex);
    const bool added = !found.empty();
    // Reversed, so that the first subfolder found is the next one taken.
    m_pending.insert(m_pending.end(), std::make_move_iterator(found.rbegin()),
                     std::make_move_iterator(found.rend()));
    found.clear();
    if (wasBusy) {
      --m_busy;
      ++m_foldersDone;
    }
    // A thread on its first call was counted idle by the one that started it.
    startThreadsForPending(wasBusy ? m_idle : m_idle - 1);
    if ((added && m_idle > 0) || m_descriptorWaiters > 0 || isOver())
      m_changed.notify_all();

    if (wasBusy)
      ++m_idle;
    m_changed.wait(lock, [&] { return !m_pending.empty() || isOver(); });
    --m_idle;
    if (m_pending.empty() || m_stopped.load(std::memory_order_relaxed))
      return std::nullopt;
    PendingFolder next = std::move(m_pending.back());
    m_pending.pop_back();
    ++m_busy;
    return next;
  }

  [[nodiscard]] bool isOver() const {
    return (m_pending.empty() && m_busy == 0) || m_stopped.load(std::memory_order_relaxed);
  }

  // Called with m_mutex held, by a thread that is about to take one of the
  // pending folders itself while idleOthers wait for the rest.
  void startThreadsForPending(unsigned idleOthers) {
    while (m_pending.size() > idleOthers + 1 && m_threads.size() + 1 < m_visitors.size() &&
           !m_cannotStartThreads) {
      const auto thread = static_cast<unsigned>(m_threads.size() + 1);
      try {
        m_threads.emplace_back([this, thread] { work(thread, std::nullopt, FileDescriptor(-1)); });
      } catch (const std::system_error&) {
        // The threads already running walk the rest.
        m_cannotStartThreads = true;
        return;
      }
      ++m_idle;
      ++idleOthers;
    }
  }

  // Opens a folder from its held parent, else by its full path. Out of
  // descriptors, it lets go of every held folder and then waits for other
  // threads to close theirs; it gives up only when none is reading.
  int openFolder(PendingFolder& folder) {
    for (;;) {
      const int fd = openOnce(folder);
      if (fd >= 0 || errno != EMFILE)
        return fd;
      // Asked again each time: a thread may have held its folder just before
      // holding was turned off.
      if (releaseHeldFolders())
        continue;
      if (!waitForAnotherFolder())
        return -1;
    }
  }

  static int openOnce(PendingFolder& folder) {
    // Without its final "/": a trailing slash would make the kernel follow a
    // link that O_NOFOLLOW is there to refuse.
    folder.path.pop_back();
    int fd = -1;
    if (folder.parent) {
      fd = systemCalls().openAt(folder.parent->get(), folder.path.c_str() + folder.nameStart,
                                kOpenChildFlags, 0);
      if (fd < 0 && errno == EMFILE)
        folder.parent.reset();
    }
    if (!folder.parent)
      fd = systemCalls().open(folder.path.c_str(), kOpenChildFlags, 0);
    const int failure = errno;
    folder.path.push_back('/');
    errno = failure;
    return fd;
  }

  // True when some waiting folder still held its parent open.
  bool releaseHeldFolders() {
    m_holdFolders.store(false, std::memory_order_relaxed);
    const std::lock_guard lock(m_mutex);
    bool released = false;
    for (PendingFolder& pending : m_pending) {
      released = released || pending.parent != nullptr;
      pending.parent.reset();
    }
    return released;
  }

  // False when no other thread is reading, so no descriptor will come free.
  bool waitForAnotherFolder() {
    std::unique_lock lock(m_mutex);
    const auto othersReading = [&] { return m_busy - m_descriptorWaiters > 1; };
    if (!othersReading())
      return false;
    const std::uint64_t seen = m_foldersDone;
    ++m_descriptorWaiters;
    m_changed.notify_all();
    m_changed.wait(lock,
                   [&] { return m_foldersDone != seen || m_busy - m_descriptorWaiters == 0; });
    --m_descriptorWaiters;
    return true;
  }

  std::span<const TreeEntryVisitor> m_visitors;
  const WalkControl& m_control;
  const unsigned m_heldBudget;
  std::atomic<bool> m_stopped = false;
  std::atomic<std::uint64_t> m_folders = 0;
  std::atomic<std::uint64_t> m_entries = 0;
  std::mutex m_reportMutex;
  ProgressThrottle m_throttle;
  std::atomic<unsigned> m_heldCount = 0;
  std::atomic<bool> m_holdFolders = true;

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<PendingFolder> m_pending;
  unsigned m_busy = 0;
  unsigned m_idle = 0;
  unsigned m_descriptorWaiters = 0;
  std::uint64_t m_foldersDone = 0;
  bool m_cannotStartThreads = false;
  // Last, so that the threads are joined before anything they use goes away.
  std::vector<std::jthread> m_threads;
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
  walkTreeInParallel(rootPath, std::span(&visit, 1));
}

WalkOutcome walkTree(const std::string& rootPath, const TreeEntryVisitor& visit,
                     const WalkControl& control) {
  return walkTreeInParallel(rootPath, std::span(&visit, 1), control);
}

WalkOutcome walkTreeInParallel(const std::string& rootPath,
                               std::span<const TreeEntryVisitor> visitors,
                               const WalkControl& control) {
  return ParallelWalk(visitors.first(std::min<std::size_t>(visitors.size(), kMaxWalkThreads)),
                      control)
      .run(rootPath);
}

unsigned walkThreadCount() {
  const char* setting = std::getenv("QUILLMERE_WALK_THREADS");
  if (setting == nullptr)
    return kDefaultWalkThreads;
  const std::string_view text(setting);
  unsigned count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc{} || end != text.data() + text.size() || count < 1 ||
      count > kMaxWalkThreads)
    return kDefaultWalkThreads;
  return count;
}

} // namespace quillmere
