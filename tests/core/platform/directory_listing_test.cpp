#include "core/platform/directory_listing.h"
#include "core/platform/file_error.h"
#include "core/platform/progress_throttle.h"
#include "support/child_process.h"
#include "support/scoped_system_calls.h"
#include "support/temp_tree.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testing::UnorderedElementsAreArray;
using testing_support::ScopedSystemCalls;
using testing_support::TempTree;

std::vector<std::string> listed(const std::string& folder) {
  std::vector<std::string> names;
  const auto result = listFolder(folder, [&](std::string_view name) { names.emplace_back(name); });
  EXPECT_TRUE(result.has_value());
  return names;
}

// What one walking thread was given: its entries, and whether the entries of
// each folder came in a row (a folder, once left, never came back).
struct ThreadLog {
  std::vector<std::string> paths;
  std::string folder;
  std::set<std::string> leftFolders;
  bool foldersInARow = true;
};

// The entries of a walk on \p threads threads (the calling thread's walkTree for 0).
std::vector<std::string> walked(const std::string& root, unsigned threads = 0) {
  std::vector<ThreadLog> logs(std::max(threads, 1u));
  std::vector<TreeEntryVisitor> visitors;
  for (ThreadLog& log : logs) {
    visitors.emplace_back([&log](std::string_view folderPath, std::string_view name) {
      if (folderPath != log.folder) {
        log.leftFolders.insert(log.folder);
        log.foldersInARow = log.foldersInARow && !log.leftFolders.contains(std::string(folderPath));
        log.folder = folderPath;
      }
      log.paths.push_back(std::string(folderPath) + std::string(name));
    });
  }
  if (threads == 0)
    walkTree(root, visitors.front());
  else
    walkTreeInParallel(root, visitors);
  std::vector<std::string> paths;
  for (const ThreadLog& log : logs) {
    EXPECT_TRUE(log.foldersInARow) << "a thread was given a folder's entries in pieces";
    paths.insert(paths.end(), log.paths.begin(), log.paths.end());
  }
  return paths;
}

TEST(DirectoryListingTest, ListsOneLevelWithoutHiddenEntries) {
  TempTree tree;
  tree.files({"a.jpg", ".hidden.jpg", "sub/b.jpg", "\xFF\xFE.jpg"});
  EXPECT_THAT(listed(tree.root()), UnorderedElementsAre("a.jpg", "sub", "\xFF\xFE.jpg"));
}

TEST(DirectoryListingTest, FailsWhenTheFolderCannotBeListed) {
  TempTree tree;
  tree.file("file.jpg");
  const auto ignore = [](std::string_view) {};
  // The system's errors, in std::generic_category like every other in the core.
  EXPECT_EQ(listFolder(tree.path("missing"), ignore).error(), posixError(ENOENT));
  EXPECT_EQ(listFolder(tree.path("file.jpg"), ignore).error(), posixError(ENOTDIR));
}

// Every walk case at each number of threads; 0 is walkTree on the calling thread.
class TreeWalkTest : public testing::TestWithParam<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Threads, TreeWalkTest, testing::Values(0u, 1u, 2u, 16u),
                         [](const auto& instance) {
                           return "threads" + std::to_string(instance.param);
                         });

TEST_P(TreeWalkTest, WalksEveryDepthButNoHiddenFolder) {
  TempTree tree;
  tree.files({"2024/01/shoot/IMG_1.CR3", "top.NEF", ".trash/IMG_4.CR2", "2024/.cache/x.dng"});
  const std::string r = tree.root() + "/";
  EXPECT_THAT(walked(tree.root(), GetParam()),
              UnorderedElementsAre(r + "2024", r + "2024/01", r + "2024/01/shoot",
                                   r + "2024/01/shoot/IMG_1.CR3", r + "top.NEF"));
}

TEST_P(TreeWalkTest, ReportsLinksByNameWithoutFollowingThem) {
  TempTree tree;
  tree.files({"lib/a.CR2", "outside/b.CR2"});
  tree.link("..", "lib/loop");
  tree.link(tree.path("outside"), "lib/elsewhere.dng");
  tree.link(tree.path("nowhere"), "lib/dangling.CR2");
  const std::string r = tree.path("lib") + "/";
  EXPECT_THAT(
      walked(tree.path("lib"), GetParam()),
      UnorderedElementsAre(r + "a.CR2", r + "loop", r + "elsewhere.dng", r + "dangling.CR2"));
}

// Every level of the walk holds its folder open; a tree deeper than the
// descriptor limit must still be walked to the bottom.
TEST_P(TreeWalkTest, WalksTreesDeeperThanTheDescriptorLimit) {
  TempTree tree;
  std::string deepest;
  for (int level = 0; level < 64; ++level)
    deepest += "d/";
  tree.file(deepest + "IMG_1.CR2");

  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  rlimit lowered = original;
  lowered.rlim_cur = 24;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const auto paths = walked(tree.root(), GetParam());
  ::setrlimit(RLIMIT_NOFILE, &original);

  EXPECT_EQ(paths.size(), 65u);
  EXPECT_THAT(paths, testing::Contains(tree.path(deepest + "IMG_1.CR2")));
}

TEST_P(TreeWalkTest, AMissingRootYieldsNothing) {
  TempTree tree;
  EXPECT_THAT(walked(tree.path("missing"), GetParam()), IsEmpty());
}

TEST_P(TreeWalkTest, PassesOverFoldersThatCannotBeRead) {
  TempTree tree;
  tree.files({"open/a.CR2", "closed/b.CR2"});
  std::filesystem::permissions(tree.path("closed"), std::filesystem::perms::none);
  const std::string r = tree.root() + "/";
  const auto passesOverClosed = UnorderedElementsAre(r + "open", r + "open/a.CR2", r + "closed");
  if (testing_support::canRunUnprivileged()) {
    // Permissions do not bind the superuser: the walk runs as nobody.
    std::filesystem::permissions(tree.root(), std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::others_read |
                                                  std::filesystem::perms::others_exec);
    const auto held = testing_support::holdsAsUser(testing_support::kNobody, [&] {
      return testing::Matches(passesOverClosed)(walked(tree.root(), GetParam()));
    });
    if (!held)
      GTEST_SKIP() << "cannot run a child as nobody here";
    EXPECT_TRUE(*held);
  } else {
    EXPECT_THAT(walked(tree.root(), GetParam()), passesOverClosed);
  }
  std::filesystem::permissions(tree.path("closed"), std::filesystem::perms::owner_all);
}

// Many folders waiting at once and a single descriptor left: the folder held
// open for its subfolders is let go, and threads wait for each other instead
// of passing folders over.
TEST_P(TreeWalkTest, WalksAWideTreeWithFewDescriptorsLeft) {
  TempTree tree;
  std::vector<std::string> expected;
  for (int branch = 0; branch < 16; ++branch) {
    std::string folder = std::to_string(branch);
    expected.push_back(tree.path(folder));
    for (int level = 0; level < 6; ++level) {
      tree.file(folder + "/IMG_" + std::to_string(level) + ".CR2");
      expected.push_back(tree.path(folder + "/IMG_" + std::to_string(level) + ".CR2"));
      folder += "/d";
      expected.push_back(tree.path(folder));
    }
    tree.folder(folder);
  }

  // A limit under which the walk may hold folders open for their subfolders,
  // all of it taken but one descriptor.
  rlimit original{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
  rlimit lowered = original;
  lowered.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<int> taken;
  for (int fd = ::dup(STDERR_FILENO); fd >= 0; fd = ::dup(STDERR_FILENO))
    taken.push_back(fd);
  ASSERT_FALSE(taken.empty());
  ::close(taken.back());
  taken.pop_back();
  const auto paths = walked(tree.root(), GetParam());
  for (const int fd : taken)
    ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &original);

  EXPECT_THAT(paths, UnorderedElementsAreArray(expected));
}

// The last descriptor is held by a thread reading "hold"; another thread's
// open of "a" fails for want of one, and the failure reaches that thread only
// after the reader has closed "hold" and handed it back. Played through the
// seam, so the order is the same on every run.
struct ReaderHoldsTheLastDescriptor {
  std::mutex mutex;
  std::condition_variable changed;
  std::string root;
  int holdFd = -1;
  bool readerMayGoOn = false;
  int failures = 0;

  // The fault the seam's calls play; one per test.
  static ReaderHoldsTheLastDescriptor*& current() {
    static ReaderHoldsTheLastDescriptor* fault = nullptr;
    return fault;
  }

  // Waits for \p condition, for long enough that only a hung walk runs out of time.
  template <typename Condition>
  void await(std::unique_lock<std::mutex>& lock, Condition condition) {
    changed.wait_for(lock, std::chrono::seconds(10), condition);
  }

  bool holdIsOpen() const { return holdFd >= 0 && ::fcntl(holdFd, F_GETFD) >= 0; }

  void opened(int fd) {
    const std::lock_guard lock(mutex);
    holdFd = fd;
    changed.notify_all();
  }

  // Whether an open of "a" or below finds no descriptor free: so while "hold"
  // is open, once. The open by full path, a thread's last try, first lets the
  // reader go and returns only once "hold" is closed.
  bool isShort(bool lastTry) {
    std::unique_lock lock(mutex);
    await(lock, [&] { return holdFd >= 0; });
    if (failures > 0 || !holdIsOpen())
      return false;
    if (!lastTry)
      return true;
    ++failures;
    readerMayGoOn = true;
    changed.notify_all();
    lock.unlock();
    for (int wait = 0; wait < 10'000 && holdIsOpen(); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Time for the reader to hand "hold" back and find nothing left to take,
    // so that a walk that asks who else is reading hears "nobody".
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return true;
  }

  static int openAt(int folderFd, const char* path, int flags, mode_t mode) {
    ReaderHoldsTheLastDescriptor& fault = *current();
    const std::string_view name(path);
    if (name == "hold") {
      const int fd = ::openat(folderFd, path, flags, mode);
      fault.opened(fd);
      return fd;
    }
    if (fault.isShort(false)) {
      errno = EMFILE;
      return -1;
    }
    return ::openat(folderFd, path, flags, mode);
  }

  static int openPath(const char* path, int flags, mode_t mode) {
    ReaderHoldsTheLastDescriptor& fault = *current();
    const std::string_view name(path);
    if (name == fault.root)
      return ::open(path, flags, mode);
    if (name == fault.root + "/hold") {
      const int fd = ::open(path, flags, mode);
      fault.opened(fd);
      return fd;
    }
    if (fault.isShort(true)) {
      errno = EMFILE;
      return -1;
    }
    return ::open(path, flags, mode);
  }

  static ssize_t readDirectory(int fd, void* buffer, std::size_t size) {
    ReaderHoldsTheLastDescriptor& fault = *current();
    {
      std::unique_lock lock(fault.mutex);
      if (fd == fault.holdFd)
        fault.await(lock, [&] { return fault.readerMayGoOn; });
    }
    return ::getdents64(fd, buffer, size);
  }
};

class DescriptorShortageTest : public testing::TestWithParam<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Threads, DescriptorShortageTest, testing::Values(2u, 16u),
                         [](const auto& instance) {
                           return "threads" + std::to_string(instance.param);
                         });

TEST_P(DescriptorShortageTest, AFolderWhoseOpenFailedWhileAnotherWasReadIsReadOnceThatOneIsClosed) {
  TempTree tree;
  tree.files({"hold/IMG_1.CR2", "a/IMG_2.CR2", "a/b/IMG_3.CR2"});
  ReaderHoldsTheLastDescriptor fault;
  fault.root = tree.root();
  ReaderHoldsTheLastDescriptor::current() = &fault;
  ScopedSystemCalls calls;
  calls->openAt = ReaderHoldsTheLastDescriptor::openAt;
  calls->open = ReaderHoldsTheLastDescriptor::openPath;
  calls->readDirectory = ReaderHoldsTheLastDescriptor::readDirectory;
  const auto paths = walked(tree.root(), GetParam());
  ASSERT_EQ(fault.failures, 1) << "the open of a was not made to fail while hold was read";
  const std::string r = tree.root() + "/";
  EXPECT_THAT(paths, UnorderedElementsAre(r + "hold", r + "hold/IMG_1.CR2", r + "a",
                                          r + "a/IMG_2.CR2", r + "a/b", r + "a/b/IMG_3.CR2"));
}

// Opens that find no descriptor free whenever the walk holds another folder
// open, as under a descriptor limit, up to a number of calls.
struct ShortWhileAnotherIsOpen {
  std::atomic<unsigned> open = 0;
  std::atomic<int> failuresLeft = 0;
  std::atomic<int> failures = 0;

  static ShortWhileAnotherIsOpen*& current() {
    static ShortWhileAnotherIsOpen* fault = nullptr;
    return fault;
  }

  static int counted(int fd) {
    if (fd >= 0)
      current()->open.fetch_add(1);
    return fd;
  }

  static bool fails() {
    ShortWhileAnotherIsOpen& fault = *current();
    if (fault.open.load() == 0 || fault.failuresLeft.fetch_sub(1) <= 0)
      return false;
    fault.failures.fetch_add(1);
    errno = EMFILE;
    return true;
  }

  static int openAt(int folderFd, const char* path, int flags, mode_t mode) {
    return fails() ? -1 : counted(::openat(folderFd, path, flags, mode));
  }
  static int openPath(const char* path, int flags, mode_t mode) {
    return fails() ? -1 : counted(::open(path, flags, mode));
  }
  static int close(int fd) {
    current()->open.fetch_sub(1);
    return ::close(fd);
  }
};

// Many folders tried while others are read or held, and each try may find no
// descriptor free: every folder is read in the end.
TEST_P(TreeWalkTest, LosesNoFolderToOpensThatFailWhileItHoldsAnother) {
  TempTree tree;
  for (int chain = 0; chain < 16; ++chain)
    for (std::string folder = std::to_string(chain); folder.size() < 9; folder += "/d")
      tree.file(folder + "/IMG.CR2");
  const auto expected = walked(tree.root());
  ASSERT_EQ(expected.size(), 16u * 8u);

  ShortWhileAnotherIsOpen fault;
  fault.failuresLeft = 64;
  ShortWhileAnotherIsOpen::current() = &fault;
  ScopedSystemCalls calls;
  calls->openAt = ShortWhileAnotherIsOpen::openAt;
  calls->open = ShortWhileAnotherIsOpen::openPath;
  calls->close = ShortWhileAnotherIsOpen::close;
  const auto paths = walked(tree.root(), GetParam());
  EXPECT_GT(fault.failures.load(), 0) << "no open was made to fail";
  EXPECT_EQ(fault.open.load(), 0u) << "the walk left folders open";
  EXPECT_THAT(paths, UnorderedElementsAreArray(expected));
}

// Every open of "a" fails for want of a descriptor.
template <int Error> struct AlwaysShort {
  static bool isA(std::string_view path) { return path == "a" || path.ends_with("/a"); }
  static int openAt(int folderFd, const char* path, int flags, mode_t mode) {
    if (isA(path)) {
      errno = Error;
      return -1;
    }
    return ::openat(folderFd, path, flags, mode);
  }
  static int openPath(const char* path, int flags, mode_t mode) {
    if (isA(path)) {
      errno = Error;
      return -1;
    }
    return ::open(path, flags, mode);
  }
};

class UnopenableFolderTest : public testing::TestWithParam<std::tuple<unsigned, int>> {};

INSTANTIATE_TEST_SUITE_P(Threads, UnopenableFolderTest,
                         testing::Combine(testing::Values(0u, 1u, 2u, 16u),
                                          testing::Values(EMFILE, ENFILE)),
                         [](const auto& instance) {
                           return "threads" + std::to_string(std::get<0>(instance.param)) +
                                  (std::get<1>(instance.param) == EMFILE ? "_process" : "_system");
                         });

// Once the walk holds no descriptor and the folder still cannot be opened, it
// is passed over like any unreadable folder, and the walk goes on.
TEST_P(UnopenableFolderTest, PassesOverAFolderThatFindsNoDescriptorWhileTheWalkHoldsNone) {
  TempTree tree;
  tree.files({"a/IMG_1.CR2", "b/c/IMG_2.CR2", "d/IMG_3.CR2"});
  ScopedSystemCalls calls;
  const bool process = std::get<1>(GetParam()) == EMFILE;
  calls->openAt = process ? AlwaysShort<EMFILE>::openAt : AlwaysShort<ENFILE>::openAt;
  calls->open = process ? AlwaysShort<EMFILE>::openPath : AlwaysShort<ENFILE>::openPath;
  const std::string r = tree.root() + "/";
  EXPECT_THAT(walked(tree.root(), std::get<0>(GetParam())),
              UnorderedElementsAre(r + "a", r + "b", r + "b/c", r + "b/c/IMG_2.CR2", r + "d",
                                   r + "d/IMG_3.CR2"));
}

// Opens of "a" find no descriptor free a few times, as when another part of
// the process (the C library's first allocation in a new thread reads a file)
// holds the last one for a moment while the walk holds none.
struct ShortForAMoment {
  static std::atomic<int>& failuresLeft() {
    static std::atomic<int> left = 0;
    return left;
  }
  static bool fails(std::string_view path) {
    if (!AlwaysShort<EMFILE>::isA(path) || failuresLeft().fetch_sub(1) <= 0)
      return false;
    errno = EMFILE;
    return true;
  }
  static int openAt(int folderFd, const char* path, int flags, mode_t mode) {
    return fails(path) ? -1 : ::openat(folderFd, path, flags, mode);
  }
  static int openPath(const char* path, int flags, mode_t mode) {
    return fails(path) ? -1 : ::open(path, flags, mode);
  }
};

TEST_P(TreeWalkTest, ReadsAFolderWhoseDescriptorWasTakenOutsideTheWalkForAMoment) {
  TempTree tree;
  tree.files({"a/IMG_1.CR2", "a/b/IMG_2.CR2"});
  ShortForAMoment::failuresLeft() = 4;
  ScopedSystemCalls calls;
  calls->openAt = ShortForAMoment::openAt;
  calls->open = ShortForAMoment::openPath;
  const std::string r = tree.root() + "/";
  EXPECT_THAT(walked(tree.root(), GetParam()),
              UnorderedElementsAre(r + "a", r + "a/IMG_1.CR2", r + "a/b", r + "a/b/IMG_2.CR2"));
  EXPECT_LE(ShortForAMoment::failuresLeft().load(), 0) << "the opens of a did not all fail";
}

TEST(ParallelWalkTest, FindsWhatTheCallingThreadAloneFindsAtEveryThreadCount) {
  TempTree tree;
  for (int year = 0; year < 6; ++year)
    for (int month = 0; month < 6; ++month)
      for (int picture = 0; picture < 5; ++picture)
        tree.file(std::to_string(year) + "/" + std::to_string(month) + "/IMG_" +
                  std::to_string(picture) + ".NEF");
  auto alone = walked(tree.root());
  std::ranges::sort(alone);
  ASSERT_EQ(alone.size(), 6u + 36u + 180u);
  for (const unsigned threads : {1u, 2u, 3u, 16u, 64u}) {
    auto together = walked(tree.root(), threads);
    std::ranges::sort(together);
    EXPECT_EQ(together, alone) << threads << " threads";
  }
}

struct ThreadSettingCase {
  const char* setting;
  unsigned threads; // 0: the default
};

class WalkThreadCountTest : public testing::TestWithParam<ThreadSettingCase> {};

TEST_P(WalkThreadCountTest, TakesTheSettingOnlyWhenItIsAWholeNumberInRange) {
  ::unsetenv("QUILLMERE_WALK_THREADS");
  const unsigned byDefault = walkThreadCount();
  ::setenv("QUILLMERE_WALK_THREADS", GetParam().setting, 1);
  const unsigned taken = walkThreadCount();
  ::unsetenv("QUILLMERE_WALK_THREADS");
  EXPECT_EQ(taken, GetParam().threads == 0 ? byDefault : GetParam().threads);
}

INSTANTIATE_TEST_SUITE_P(Settings, WalkThreadCountTest,
                         testing::Values(ThreadSettingCase{"1", 1}, ThreadSettingCase{"2", 2},
                                         ThreadSettingCase{"64", kMaxWalkThreads},
                                         ThreadSettingCase{"0", 0}, ThreadSettingCase{"65", 0},
                                         ThreadSettingCase{"", 0}, ThreadSettingCase{"8x", 0},
                                         ThreadSettingCase{"-4", 0}, ThreadSettingCase{" 8", 0},
                                         ThreadSettingCase{"many", 0}));

// Three folders of two RAW files each under the root: 9 entries, 4 folders.
void threeShoots(const TempTree& tree) {
  tree.files({"a/1.CR2", "a/2.CR2", "b/3.CR2", "b/4.CR2", "c/5.CR2", "c/6.CR2"});
}

// A controlled walk on \p threads threads (the calling thread's walkTree for
// 0), with \p visit called by one thread at a time.
WalkOutcome walkControlled(const std::string& root, unsigned threads,
                           const TreeEntryVisitor& visit, const WalkControl& control) {
  if (threads == 0)
    return walkTree(root, visit, control);
  std::mutex visiting;
  const std::vector<TreeEntryVisitor> visitors(
      threads, [&](std::string_view folderPath, std::string_view name) {
        const std::lock_guard lock(visiting);
        visit(folderPath, name);
      });
  return walkTreeInParallel(root, visitors, control);
}

class WalkControlTest : public testing::TestWithParam<unsigned> {};

INSTANTIATE_TEST_SUITE_P(Threads, WalkControlTest, testing::Values(0u, 16u),
                         [](const auto& instance) {
                           return "threads" + std::to_string(instance.param);
                         });

TEST_P(WalkControlTest, WithoutAStopTheWalkFinishesAndReportsTheWholeTree) {
  TempTree tree;
  threeShoots(tree);
  std::vector<std::string> paths;
  std::vector<WalkProgress> reports;
  const std::stop_source neverStopped;
  const WalkOutcome outcome = walkControlled(
      tree.root(), GetParam(),
      [&](std::string_view folderPath, std::string_view name) {
        paths.push_back(std::string(folderPath) + std::string(name));
      },
      WalkControl{neverStopped.get_token(),
                  [&](const WalkProgress& progress) { reports.push_back(progress); }});
  EXPECT_EQ(outcome, WalkOutcome::Finished);
  EXPECT_THAT(paths, testing::UnorderedElementsAreArray(walked(tree.root())));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (WalkProgress{.folders = 4, .entries = 9}));
  EXPECT_TRUE(std::ranges::is_sorted(reports, {}, &WalkProgress::entries));
  EXPECT_TRUE(std::ranges::is_sorted(reports, {}, &WalkProgress::folders));
}

TEST_P(WalkControlTest, AStopEndsTheWalkBeforeTheNextFolder) {
  TempTree tree;
  threeShoots(tree);
  std::stop_source stop;
  std::vector<std::string> names;
  bool reportedAfterStop = false;
  const WalkOutcome outcome = walkControlled(
      tree.root(), GetParam(),
      [&](std::string_view, std::string_view name) {
        names.emplace_back(name);
        stop.request_stop();
      },
      WalkControl{stop.get_token(), [&](const WalkProgress&) { reportedAfterStop = true; }});
  EXPECT_EQ(outcome, WalkOutcome::Stopped);
  // The root's entries came in one read; no folder below it was read.
  EXPECT_THAT(names, UnorderedElementsAre("a", "b", "c"));
  EXPECT_FALSE(reportedAfterStop) << "a stopped walk does not report its partial figures as final";
}

TEST_P(WalkControlTest, AStopRequestedBeforehandReadsNothing) {
  TempTree tree;
  threeShoots(tree);
  std::stop_source stop;
  stop.request_stop();
  int visited = 0;
  EXPECT_EQ(walkControlled(
                tree.root(), GetParam(), [&](std::string_view, std::string_view) { ++visited; },
                WalkControl{stop.get_token(), {}}),
            WalkOutcome::Stopped);
  EXPECT_EQ(visited, 0);
}

// Every folder read waits, as on a network share: the caller hears of the walk
// while it goes on, but no more often than the interval allows.
TEST_P(WalkControlTest, ReportsWhileASlowWalkGoesOnAtABoundedRate) {
  TempTree tree;
  for (int i = 0; i < 12; ++i)
    tree.file("shoot" + std::to_string(i) + "/IMG.CR2");
  ScopedSystemCalls calls;
  calls->readDirectory = [](int fd, void* buffer, std::size_t size) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ::getdents64(fd, buffer, size);
  };
  std::vector<WalkProgress> reports;
  const auto started = std::chrono::steady_clock::now();
  const WalkOutcome outcome = walkControlled(
      tree.root(), GetParam(), [](std::string_view, std::string_view) {},
      WalkControl{{}, [&](const WalkProgress& progress) { reports.push_back(progress); }});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(outcome, WalkOutcome::Finished);
  ASSERT_GE(reports.size(), 2U) << "some report comes before the end";
  EXPECT_LT(reports.front().folders, 13U);
  EXPECT_EQ(reports.back(), (WalkProgress{.folders = 13, .entries = 24}));
  // One at the start, one at most per interval, one at the end.
  EXPECT_LE(reports.size(), static_cast<std::size_t>(took / kProgressInterval) + 2);
}

} // namespace
} // namespace quillmere
