#include "core/platform/directory_listing.h"

#include "core/platform/file_descriptor.h"
#include "core/platform/file_error.h"
#include "core/platform/parallel_work.h"
#include "core/platform/progress_throttle.h"
#include "core/platform/system_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <expected>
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

bool isDescriptorShortage(int error) {
  return error == EMFILE || error == ENFILE;
}

// Descriptors the walk does not own come and go too: the C library opens a
// file of its own when a new thread first allocates, and the application's
// other threads open files. An open that finds none free while the walk holds
// none is tried again after these pauses (1 ms, doubling: about 0.13 s in
// all) before its folder is passed over as unreadable.
constexpr int kOutsideShortageRetries = 7;

// The descriptors a walk has open (folders being read, folders held for their
// subfolders, and opens under way: each is counted before it is tried, so that
// a descriptor just handed to one thread is never missed by another) and how
// many it has closed. From these a thread whose open found no descriptor free
// tells whether one came free since it tried, and whether the walk holds any
// that will. While a folder waits for one, no thread takes a folder from the
// stack; every close, and the last open given up, wakes them.
class WalkDescriptors {
public:
  WalkDescriptors(std::mutex& mutex, std::condition_variable& changed)
      : m_mutex(mutex), m_changed(changed) {}
  WalkDescriptors(const WalkDescriptors&) = delete;
  WalkDescriptors& operator=(const WalkDescriptors&) = delete;

  [[nodiscard]] std::uint64_t closedSoFar() const { return m_closed.load(); }
  [[nodiscard]] bool holdsAny() const { return m_open.load() != 0; }

  void openStarting() { m_open.fetch_add(1); }

  void openFailed() {
    if (m_open.fetch_sub(1) == 1)
      wakeWaitingThreads();
  }

  void close(int fd) {
    systemCalls().close(fd);
    // Counted as closed before it stops counting as open: whoever sees the
    // walk hold nothing also sees that something was closed.
    m_closed.fetch_add(1);
    m_open.fetch_sub(1);
    wakeWaitingThreads();
  }

  // With the walk's mutex held: from here on no folder is taken until a
  // descriptor is closed after \p closedBefore, or the walk holds none.
  void awaitAClose(std::uint64_t closedBefore) {
    m_awaitedSince = closedBefore;
    m_awaiting.store(true);
  }

  // With the walk's mutex held.
  [[nodiscard]] bool isAwaitingAClose() {
    if (!m_awaiting.load(std::memory_order_relaxed))
      return false;
    if (m_closed.load() != m_awaitedSince) {
      m_awaiting.store(false);
      m_changed.notify_all();
      return false;
    }
    return holdsAny();
  }

private:
  // Never called with the walk's mutex held. Costs nothing unless a folder waits.
  void wakeWaitingThreads() {
    if (!m_awaiting.load())
      return;
    const std::lock_guard lock(m_mutex);
    m_changed.notify_all();
  }

  std::mutex& m_mutex;
  std::condition_variable& m_changed;
  std::atomic<unsigned> m_open = 0;
  std::atomic<std::uint64_t> m_closed = 0;
  std::atomic<bool> m_awaiting = false;
  std::uint64_t m_awaitedSince = 0;
};

// One open folder of a walk, closed through it.
class CountedDescriptor {
public:
  CountedDescriptor() = default;
  CountedDescriptor(int fd, WalkDescriptors& descriptors) : m_fd(fd), m_descriptors(&descriptors) {}
  CountedDescriptor(CountedDescriptor&& other) noexcept = default;
  CountedDescriptor& operator=(CountedDescriptor&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    std::swap(m_descriptors, other.m_descriptors);
    return *this;
  }
  CountedDescriptor(const CountedDescriptor&) = delete;
  CountedDescriptor& operator=(const CountedDescriptor&) = delete;
  ~CountedDescriptor() {
    if (m_fd.isOpen())
      m_descriptors->close(m_fd.release());
  }

  [[nodiscard]] int get() const { return m_fd.get(); }
  [[nodiscard]] bool isOpen() const { return m_fd.isOpen(); }

private:
  FileDescriptor m_fd;
  WalkDescriptors* m_descriptors = nullptr;
};

// A read folder kept open for its subfolders; closed when the last of them is open.
class HeldFolder {
public:
  HeldFolder(CountedDescriptor fd, std::atomic<unsigned>& heldCount)
      : m_fd(std::move(fd)), m_heldCount(heldCount) {}
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder() { m_heldCount.fetch_sub(1, std::memory_order_relaxed); }

  [[nodiscard]] int get() const { return m_fd.get(); }

private:
  CountedDescriptor m_fd;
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
//
// A folder whose open finds no descriptor free goes back on the stack, and
// the walk lets go of the folders it holds for their subfolders; no folder is
// taken again until one of the walk's descriptors is closed, or none is left
// to close. Only a folder that cannot be opened while the walk holds no
// descriptor at all, not even after a few pauses, is passed over as unreadable.
class ParallelWalk {
public:
  ParallelWalk(std::span<const TreeEntryVisitor> visitors, const WalkControl& control)
      : m_visitors(visitors), m_control(control), m_heldBudget(heldFolderBudget()) {
    m_threads.reserve(visitors.size());
  }
  ParallelWalk(const ParallelWalk&) = delete;
  ParallelWalk& operator=(const ParallelWalk&) = delete;

  WalkOutcome run(const std::string& rootPath) {
    auto root =
        countedOpen([&] { return systemCalls().open(rootPath.c_str(), kOpenFolderFlags, 0); });
    if (root && !m_visitors.empty()) {
      PendingFolder folder{.path = rootPath, .nameStart = 0, .parent = nullptr};
      if (folder.path.empty() || folder.path.back() != '/')
        folder.path += '/';
      m_busy = 1;
      work(0, std::move(folder), std::move(*root));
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

  void work(unsigned thread, std::optional<PendingFolder> folder, CountedDescriptor opened) {
    ThreadState state;
    if (folder)
      readFolder(thread, *folder, std::move(opened), state);
    while ((folder = handOver(state.found, folder.has_value()))) {
      std::optional<CountedDescriptor> fd = openFolder(*folder);
      if (!fd) {
        // Back on the stack, for whichever thread comes first once a descriptor is free.
        state.found.push_back(std::move(*folder));
        continue;
      }
      folder->parent.reset();
      readFolder(thread, *folder, std::move(*fd), state);
    }
  }

  void readFolder(unsigned thread, const PendingFolder& folder, CountedDescriptor fd,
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

  std::shared_ptr<const HeldFolder> hold(CountedDescriptor& fd) {
    if (!m_holdFolders.load(std::memory_order_relaxed))
      return nullptr;
    if (m_heldCount.fetch_add(1, std::memory_order_relaxed) >= m_heldBudget) {
      m_heldCount.fetch_sub(1, std::memory_order_relaxed);
      return nullptr;
    }
    return std::make_shared<const HeldFolder>(std::move(fd), m_heldCount);
  }

  // Adds the subfolders a thread has found, and gives it the next folder to
  // read once there is one and a descriptor may be free; nothing when the
  // walk is over.
  std::optional<PendingFolder> handOver(std::vector<PendingFolder>& found, bool wasBusy) {
    std::unique_lock lock(m_mutex);
    if (!m_holdFolders.load(std::memory_order_relaxed))
      letGoOfParents(found, lock);
    const bool added = !found.empty();
    // Reversed, so that the first subfolder found is the next one taken.
    m_pending.insert(m_pending.end(), std::make_move_iterator(found.rbegin()),
                     std::make_move_iterator(found.rend()));
    found.clear();
    if (wasBusy)
      --m_busy;
    // A thread on its first call was counted idle by the one that started it.
    startThreadsForPending(wasBusy ? m_idle : m_idle - 1);
    if ((added && m_idle > 0) || isOver())
      m_changed.notify_all();

    if (wasBusy)
      ++m_idle;
    m_changed.wait(lock, [&] {
      return (!m_pending.empty() && !m_descriptors.isAwaitingAClose()) || isOver();
    });
    --m_idle;
    if (m_pending.empty() || m_stopped.load(std::memory_order_relaxed))
      return std::nullopt;
    PendingFolder next = std::move(m_pending.back());
    m_pending.pop_back();
    ++m_busy;
    return next;
  }

  // A thread that has not yet seen holding turned off may have held its folder
  // for subfolders it is handing over. They are let go of outside the lock:
  // closing a folder may take it to wake waiting threads.
  static void letGoOfParents(std::vector<PendingFolder>& found,
                             std::unique_lock<std::mutex>& lock) {
    std::vector<std::shared_ptr<const HeldFolder>> parents;
    for (PendingFolder& folder : found)
      if (folder.parent)
        parents.push_back(std::move(folder.parent));
    if (parents.empty())
      return;
    lock.unlock();
    parents.clear();
    lock.lock();
  }

  // While a folder is being read or opened, or waits on the stack, more may come.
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
        m_threads.emplace_back([this, thread] { work(thread, std::nullopt, CountedDescriptor()); });
      } catch (const std::system_error&) {
        // The threads already running walk the rest.
        m_cannotStartThreads = true;
        return;
      }
      ++m_idle;
      ++idleOthers;
    }
  }

  // One open, counted from before it is tried. Fails with the open's errno.
  template <typename Open> std::expected<CountedDescriptor, int> countedOpen(Open open) {
    m_descriptors.openStarting();
    const int fd = open();
    if (fd >= 0)
      return CountedDescriptor(fd, m_descriptors);
    const int failure = errno;
    m_descriptors.openFailed();
    return std::unexpected(failure);
  }

  // Opens a folder from its held parent, else by its full path. Nothing when
  // no descriptor is free but the walk holds some: the folder is to wait on
  // the stack. A folder that cannot be opened otherwise, or while the walk
  // holds no descriptor at all and after the pauses, comes back closed: it
  // cannot be read.
  std::optional<CountedDescriptor> openFolder(PendingFolder& folder) {
    int outsideRetries = 0;
    for (;;) {
      if (isStopping())
        return CountedDescriptor();
      const std::uint64_t closedBefore = m_descriptors.closedSoFar();
      auto fd = openOnce(folder);
      if (fd)
        return std::move(*fd);
      if (!isDescriptorShortage(fd.error()))
        return CountedDescriptor();
      folder.parent.reset();
      switch (afterShortage(closedBefore)) {
      case Shortage::TryAgain:
        continue;
      case Shortage::AwaitAClose:
        return std::nullopt;
      case Shortage::HeldOutside:
        if (outsideRetries == kOutsideShortageRetries)
          return CountedDescriptor();
        std::this_thread::sleep_for(std::chrono::milliseconds(1 << outsideRetries++));
        continue;
      }
    }
  }

  std::expected<CountedDescriptor, int> openOnce(PendingFolder& folder) {
    // Without its final "/": a trailing slash would make the kernel follow a
    // link that O_NOFOLLOW is there to refuse.
    folder.path.pop_back();
    std::expected<CountedDescriptor, int> fd = std::unexpected(0);
    if (folder.parent) {
      fd = countedOpen([&] {
        return systemCalls().openAt(folder.parent->get(), folder.path.c_str() + folder.nameStart,
                                    kOpenChildFlags, 0);
      });
      // The full path needs no parent: letting go of it may free the descriptor wanted.
      if (!fd && isDescriptorShortage(fd.error()))
        folder.parent.reset();
    }
    if (!folder.parent)
      fd = countedOpen([&] { return systemCalls().open(folder.path.c_str(), kOpenChildFlags, 0); });
    folder.path.push_back('/');
    return fd;
  }

  enum class Shortage { TryAgain, AwaitAClose, HeldOutside };

  // After an open found no descriptor free, having counted the walk's closes
  // at closedBefore: lets go of every folder held for its subfolders, and
  // tells whether to try again now, after one of the walk's closes, or after
  // a pause, since only descriptors the walk does not own are taken.
  Shortage afterShortage(std::uint64_t closedBefore) {
    // Closed after the lock is let go: closing may take it to wake waiting threads.
    std::vector<std::shared_ptr<const HeldFolder>> parents;
    const std::lock_guard lock(m_mutex);
    m_holdFolders.store(false, std::memory_order_relaxed);
    for (PendingFolder& pending : m_pending)
      if (pending.parent)
        parents.push_back(std::move(pending.parent));
    if (!parents.empty())
      return Shortage::TryAgain;
    // Asked before the closes: a descriptor closed meanwhile shows in those.
    const bool holdsAny = m_descriptors.holdsAny();
    if (m_descriptors.closedSoFar() != closedBefore)
      return Shortage::TryAgain;
    if (!holdsAny)
      return Shortage::HeldOutside;
    m_descriptors.awaitAClose(closedBefore);
    return Shortage::AwaitAClose;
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
  // Before the stack, whose held folders close through it.
  WalkDescriptors m_descriptors{m_mutex, m_changed};
  std::vector<PendingFolder> m_pending;
  unsigned m_busy = 0;
  unsigned m_idle = 0;
  bool m_cannotStartThreads = false;
  // Last, so that the threads are joined before anything they use goes away.
  std::vector<std::jthread> m_threads;
};

} // namespace

std::expected<void, Error> listFolder(const std::string& folderPath, const NameVisitor& visit) {
  FileDescriptor folder(::open(folderPath.c_str(), kOpenFolderFlags));
  if (!folder.isOpen())
    return std::unexpected(posixError(errno));
  const auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  const int failure = forEachEntry(folder.get(), buffer.get(),
                                   [&](std::string_view name, unsigned char) { visit(name); });
  if (failure != 0)
    return std::unexpected(posixError(failure));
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
  return threadCountSetting("QUILLMERE_WALK_THREADS", kDefaultWalkThreads, kMaxWalkThreads);
}

} // namespace quillmere
