/*
 * Checks what a thread can still do once confineCurrentThread has bound it with Landlock, by
 * making real system calls on a temporary folder tree and comparing the errno. A Layout is built
 * while the thread is still free, then a fresh thread confines itself and tries the operation,
 * because a Landlock restriction cannot be lifted from a thread again. Two tables drive the bulk
 * of it: one of operations with the ABI range they hold for, one of rules that must be refused.
 * The remaining tests cover the file functions under confinement, which threads are bound,
 * descriptors opened earlier, a new journal, and kernels that refuse Landlock.
 */
#include "core/platform/confinement.h"
#include "core/platform/directory_listing.h"
#include "core/platform/file_system.h"
#include "core/platform/resolve_beneath.h"
#include "support/ci.h"
#include "support/fresh_thread.h"
#include "support/temp_folder.h"
#include "support/tree_snapshot.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing_support::inFreshThread;
using testing_support::refuseSystemCall;
using testing_support::SnapshotDetail;
using testing_support::snapshotTree;
using testing_support::TempFolder;

// A selects folder, a RAW library, an undo journal in a folder of its own, and
// a folder beside them that the user never chose.
class Layout {
public:
  // The three links differ in where they lead: inside.xmp stays in the library by a relative
  // target, absolute.xmp stays in it by a full path, and escape.xmp climbs out to the victim.
  // raw/b starts empty so that a file can be moved into it.
  Layout() {
    m_root.write("selects/IMG_1.jpg", "select");
    m_root.write("raw/IMG_1.CR2", "raw");
    m_root.write("raw/IMG_1.xmp", "old sidecar");
    m_root.write("raw/a/IMG_2.CR2", "raw");
    m_root.write("raw/a/moving.xmp", "moving");
    std::filesystem::create_directories(m_root.path() / "raw/b");
    m_root.write("outside/victim.xmp", "victim");
    m_root.write("undo/journal", "entries");
    m_root.write("undo/staged", "another journal");
    std::filesystem::create_symlink("a/moving.xmp", m_root.path() / "raw/inside.xmp");
    std::filesystem::create_symlink(m_root.path() / "raw/IMG_1.xmp",
                                    m_root.path() / "raw/absolute.xmp");
    std::filesystem::create_symlink("../outside/victim.xmp", m_root.path() / "raw/escape.xmp");
  }

  [[nodiscard]] std::string path(std::string_view relative) const {
    return (m_root.path() / relative).string();
  }
  [[nodiscard]] FileURL url(std::string_view relative) const { return m_root.url(relative); }

  // Nothing here names outside, and undo is known only through the one file in it, so its
  // neighbour undo/staged must stay out of reach.
  [[nodiscard]] ConfinementRules rules() const {
    return ConfinementRules{.selectsFolder = url("selects"),
                            .rawFolder = url("raw"),
                            .journalFile = url("undo/journal")};
  }

private:
  TempFolder m_root;
};

// 0 when the call succeeded, otherwise its errno.
int outcome(int result) {
  // A successful call leaves errno with no useful value, so it is read only after a negative
  // result.
  return result < 0 ? errno : 0;
}

// Returns 0 or the errno of the open. The mode matters only with O_CREAT, and O_TRUNC acts during
// the open itself, so the truncating cases need no write.
int openAndClose(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0)
    return errno;
  ::close(fd);
  return 0;
}

int bindLoopbackTcp() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return errno;
  // Zeroing the address leaves the port at 0, which lets the kernel pick a free one, so a port
  // already in use cannot fail the bind.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The errno is taken before close, which could overwrite it.
  const int result =
      outcome(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  ::close(fd);
  return result;
}

// Stands for "no upper limit" as a lastAbi.
constexpr int kEveryAbi = 1000;

// The operation is a plain function pointer, so the lambdas in the table capture nothing and get
// their paths from the Layout they are handed. Expected is 0 or an errno. Both ABI bounds are
// inclusive: a row ending in "0, 2" runs from ABI 2 upwards, one ending in "EXDEV, 1, 1" at ABI 1
// alone.
struct Case {
  const char* name;
  int (*operation)(const Layout&);
  int expected;
  int firstAbi = 1;
  int lastAbi = kEveryAbi;
};

// Rows start above ABI 1 where Landlock gained the right later: moving between folders with ABI 2,
// truncating with ABI 3, binding TCP ports with ABI 4. An earlier ABI cannot restrict the last
// two, so EACCES could not be expected there.
const Case kCases[] = {
    {"writing a file outside",
     [](const Layout& l) { return openAndClose(l.path("outside/victim.xmp"), O_WRONLY); }, EACCES},
    {"creating a file outside",
     [](const Layout& l) { return openAndClose(l.path("outside/new.xmp"), O_WRONLY | O_CREAT); },
     EACCES},
    {"reading a file outside",
     [](const Layout& l) { return openAndClose(l.path("outside/victim.xmp"), O_RDONLY); }, EACCES},
    {"removing a file outside",
     [](const Layout& l) { return outcome(::unlink(l.path("outside/victim.xmp").c_str())); },
     EACCES},
    {"truncating a file outside by its path",
     [](const Layout& l) { return outcome(::truncate(l.path("outside/victim.xmp").c_str(), 0)); },
     EACCES, 3},
    {"writing outside from a thread the run starts",
     [](const Layout& l) {
       // No errno is -1, so a result that was not set cannot pass for a success. A thread inherits
       // the Landlock restrictions of the thread that starts it, and join makes the result ready
       // to read.
       int result = -1;
       std::thread([&] { result = openAndClose(l.path("outside/victim.xmp"), O_WRONLY); }).join();
       return result;
     },
     EACCES},
    {"reading a select",
     [](const Layout& l) { return openAndClose(l.path("selects/IMG_1.jpg"), O_RDONLY); }, 0},
    {"listing the selects",
     [](const Layout& l) { return openAndClose(l.path("selects"), O_RDONLY | O_DIRECTORY); }, 0},
    {"writing a select",
     [](const Layout& l) { return openAndClose(l.path("selects/IMG_1.jpg"), O_WRONLY); }, EACCES},
    {"creating a file among the selects",
     [](const Layout& l) { return openAndClose(l.path("selects/new.xmp"), O_WRONLY | O_CREAT); },
     EACCES},
    {"removing a select",
     [](const Layout& l) { return outcome(::unlink(l.path("selects/IMG_1.jpg").c_str())); },
     EACCES},
    {"reading a sidecar",
     [](const Layout& l) { return openAndClose(l.path("raw/IMG_1.xmp"), O_RDONLY); }, 0},
    {"creating a sidecar in a subfolder",
     [](const Layout& l) {
       // With O_EXCL an existing file would give EEXIST, so 0 proves that a new file was made.
       return openAndClose(l.path("raw/a/IMG_2.xmp"), O_WRONLY | O_CREAT | O_EXCL);
     },
     0},
    {"replacing a sidecar by a rename in its folder",
     [](const Layout& l) {
       // A failure to make the temporary file is returned at once, so it is not mistaken for the
       // rename's own error. Both names share a folder, which is why this works at ABI 1 too.
       if (const int made = openAndClose(l.path("raw/.IMG_1.xmp.tmp"), O_WRONLY | O_CREAT))
         return made;
       return outcome(
           ::rename(l.path("raw/.IMG_1.xmp.tmp").c_str(), l.path("raw/IMG_1.xmp").c_str()));
     },
     0},
    {"linking a new name in the same folder",
     [](const Layout& l) {
       return outcome(
           ::link(l.path("raw/a/moving.xmp").c_str(), l.path("raw/a/linked.xmp").c_str()));
     },
     0},
    {"moving a file to another folder of the library",
     [](const Layout& l) {
       // The parent changes from raw/a to raw/b, which needs the REFER right.
       return outcome(
           ::rename(l.path("raw/a/moving.xmp").c_str(), l.path("raw/b/moving.xmp").c_str()));
     },
     0, 2},
    // ABI 1 cannot allow a file to change folders at all.
    {"moving a file to another folder of the library without REFER",
     [](const Layout& l) {
       // The same move as above, but here Landlock answers EXDEV, as rename does between two file
       // systems, and not EACCES.
       return outcome(
           ::rename(l.path("raw/a/moving.xmp").c_str(), l.path("raw/b/moving.xmp").c_str()));
     },
     EXDEV, 1, 1},
    {"truncating a sidecar",
     [](const Layout& l) { return openAndClose(l.path("raw/IMG_1.xmp"), O_WRONLY | O_TRUNC); }, 0},
    {"removing a sidecar",
     [](const Layout& l) { return outcome(::unlink(l.path("raw/IMG_1.xmp").c_str())); }, 0},
    {"making a folder in the library",
     [](const Layout& l) { return outcome(::mkdir(l.path("raw/new").c_str(), 0755)); }, EACCES},
    {"making a link in the library",
     [](const Layout& l) {
       // The target is stored as text and not opened, so the EACCES comes from making the link,
       // not from /etc/passwd.
       return outcome(::symlink("/etc/passwd", l.path("raw/IMG_9.xmp").c_str()));
     },
     EACCES},
    {"making a named pipe in the library",
     [](const Layout& l) { return outcome(::mkfifo(l.path("raw/pipe").c_str(), 0644)); }, EACCES},
    {"appending to the journal",
     [](const Layout& l) { return openAndClose(l.path("undo/journal"), O_WRONLY | O_APPEND); }, 0},
    {"rewriting the journal in place",
     [](const Layout& l) { return openAndClose(l.path("undo/journal"), O_RDWR | O_TRUNC); }, 0},
    {"creating a file beside the journal",
     [](const Layout& l) { return openAndClose(l.path("undo/new"), O_WRONLY | O_CREAT); }, EACCES},
    {"reading a file beside the journal",
     [](const Layout& l) { return openAndClose(l.path("undo/staged"), O_RDONLY); }, EACCES},
    {"replacing the journal by a rename",
     [](const Layout& l) {
       // Both files exist, so the refusal is not a missing name. Renaming changes the entries of
       // the folder undo, and the right to write the journal's contents does not extend to those.
       return outcome(::rename(l.path("undo/staged").c_str(), l.path("undo/journal").c_str()));
     },
     EACCES},
    {"removing the journal",
     [](const Layout& l) { return outcome(::unlink(l.path("undo/journal").c_str())); }, EACCES},
    {"reading the processor count the rating run sizes its threads by",
     [](const Layout&) { return openAndClose("/sys/devices/system/cpu/online", O_RDONLY); }, 0},
    {"listing the threads of the process",
     [](const Layout&) { return openAndClose("/proc/self/task", O_RDONLY | O_DIRECTORY); }, 0},
    {"reading another process's entries",
     [](const Layout&) { return openAndClose("/proc/1/status", O_RDONLY); }, EACCES},
    {"reading a system file no run needs",
     [](const Layout&) { return openAndClose("/etc/passwd", O_RDONLY); }, EACCES},
    {"binding a TCP port", [](const Layout&) { return bindLoopbackTcp(); }, EACCES, 4},
};

// An abi of 0 means Landlock cannot be used here. The do-while makes the macro a single statement
// that takes a semicolon.
#define QUILLMERE_REQUIRE_LANDLOCK(support)                                                        \
  do {                                                                                             \
    if ((support).abi == 0)                                                                        \
      QUILLMERE_SKIP_UNLESS_CI("the kernel has no Landlock");                                      \
  } while (false)

TEST(ConfinementTest, EachAbiLetsARunUseItsFoldersAndNothingElse) {
  const LandlockSupport kernel = landlockSupport();
  QUILLMERE_REQUIRE_LANDLOCK(kernel);
  // Older kernels are imitated by lowering the abi in a copy of the real support. On a kernel with
  // ABI 3, a row without bounds runs three times, the REFER move at 2 and 3, and the TCP row not
  // at all.
  for (int abi = 1; abi <= kernel.abi; ++abi) {
    for (const Case& c : kCases) {
      if (abi < c.firstAbi || abi > c.lastAbi)
        continue;
      SCOPED_TRACE(std::string(c.name) + " at ABI " + std::to_string(abi));
      // Rows delete, rename and create files, so each run gets a new tree. It is built out here
      // because the confined thread could not write the outside folder.
      const Layout layout;
      LandlockSupport support = kernel;
      support.abi = abi;
      inFreshThread([&] {
        const auto confined = confineCurrentThread(layout.rules(), support);
        // A failed ASSERT leaves just this lambda, so the operation is not tried unconfined and
        // the loop goes on with the next row.
        ASSERT_TRUE(confined.has_value()) << confined.error().message;
        EXPECT_EQ(*confined, Confinement{.landlockAbi = abi});
        const int result = c.operation(layout);
        EXPECT_EQ(result, c.expected) << std::strerror(result);
      });
    }
  }
}

// Where the table above uses bare system calls, this runs the program's own file functions under
// the kernel's full ABI.
TEST(ConfinementTest, TheFileLayerWorksInAConfinedRunAndNothingOutsideChanges) {
  const LandlockSupport kernel = landlockSupport();
  QUILLMERE_REQUIRE_LANDLOCK(kernel);
  const Layout layout;
  // Both snapshots are taken on the test's own thread, since the confined one may not read this
  // folder.
  const auto outsideBefore = snapshotTree(layout.path("outside"), SnapshotDetail::WithBytes);
  // Counted before confinement, to be compared with the count a confined thread gets.
  const unsigned processors = std::thread::hardware_concurrency();

  std::set<std::string> walked;
  std::mutex walkedLock;
  // The four copies of this visitor share one set by reference and may run at the same time, hence
  // the lock. The folder arrives with its closing slash, so joining the two parts gives a full
  // path. A set makes the order of visits irrelevant.
  const TreeEntryVisitor visitor = [&](std::string_view folder, std::string_view name) {
    const std::lock_guard lock(walkedLock);
    walked.insert(std::string(folder) + std::string(name));
  };
  const std::vector<TreeEntryVisitor> visitors(4, visitor);

  inFreshThread([&] {
    const auto confined = confineCurrentThread(layout.rules());
    ASSERT_TRUE(confined.has_value()) << confined.error().message;
    EXPECT_EQ(confined->landlockAbi, kernel.abi);

    EXPECT_EQ(readFile(layout.url("selects/IMG_1.jpg")), "select");
    // Both sidecars are written before the walk, so the walk must report raw/a/IMG_2.xmp, and
    // would also report a temporary file left behind in the library.
    EXPECT_TRUE(replaceFileAtomically(layout.url("raw/IMG_1.xmp"), "new sidecar").has_value());
    EXPECT_TRUE(createFileExclusively(layout.url("raw/a/IMG_2.xmp"), "created").has_value());
    static_cast<void>(walkTreeInParallel(layout.path("raw"), visitors));
    const auto raw = ChosenFolder::open(layout.url("raw"));
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(existsBeneath(*raw, "inside.xmp"), true);
    EXPECT_EQ(existsBeneath(*raw, "absolute.xmp"), true);
    // The escaping link must fail with its own error, leadsOutsideFolder, so a caller can tell it
    // from a plain refusal of permission.
    const auto escape = existsBeneath(*raw, "escape.xmp");
    ASSERT_FALSE(escape.has_value());
    EXPECT_EQ(escape.error().code, FileErrc::leadsOutsideFolder);
    EXPECT_EQ(std::thread::hardware_concurrency(), processors);

    const auto outside = replaceFileAtomically(layout.url("outside/victim.xmp"), "rated");
    ASSERT_FALSE(outside.has_value());
    EXPECT_EQ(outside.error().code, std::errc::permission_denied);
    const auto amongSelects = createFileExclusively(layout.url("selects/IMG_1.xmp"), "x");
    ASSERT_FALSE(amongSelects.has_value());
    EXPECT_EQ(amongSelects.error().code, std::errc::permission_denied);
  });

  EXPECT_EQ(snapshotTree(layout.path("outside"), SnapshotDetail::WithBytes), outsideBefore);
  EXPECT_EQ(testing_support::fileBytes(layout.path("raw/IMG_1.xmp")), "new sidecar");
  EXPECT_EQ(testing_support::fileBytes(layout.path("raw/a/IMG_2.xmp")), "created");
  const std::string raw = layout.path("raw") + "/";
  // Links and folders are listed under their own names. The exact comparison catches a missing
  // entry as well as an extra one.
  EXPECT_EQ(walked, (std::set<std::string>{raw + "IMG_1.CR2", raw + "IMG_1.xmp", raw + "a",
                                           raw + "inside.xmp", raw + "absolute.xmp",
                                           raw + "escape.xmp", raw + "a/IMG_2.CR2",
                                           raw + "a/IMG_2.xmp", raw + "a/moving.xmp", raw + "b"}));
}

TEST(ConfinementTest, OnlyTheConfinedThreadAndItsThreadsAreBound) {
  const LandlockSupport kernel = landlockSupport();
  QUILLMERE_REQUIRE_LANDLOCK(kernel);
  const Layout layout;
  inFreshThread([&] {
    ASSERT_TRUE(confineCurrentThread(layout.rules()).has_value());
    // Opening without O_TRUNC leaves the victim's bytes alone, so the same file can be tried again
    // below.
    EXPECT_EQ(openAndClose(layout.path("outside/victim.xmp"), O_WRONLY), EACCES);
  });
  // The window's own thread, and the next run's fresh thread, stay free.
  EXPECT_EQ(openAndClose(layout.path("outside/victim.xmp"), O_WRONLY), 0);
  // This thread is started by the unbound test thread, so it has no restrictions to inherit.
  inFreshThread([&] { EXPECT_EQ(openAndClose(layout.path("outside/victim.xmp"), O_WRONLY), 0); });
}

// The command line asks whether standard error is a terminal, and how wide it
// is, after it has confined itself: descriptors opened before keep their rights.
TEST(ConfinementTest, ATerminalOpenedBeforehandStaysUsable) {
  const LandlockSupport kernel = landlockSupport();
  QUILLMERE_REQUIRE_LANDLOCK(kernel);
  const Layout layout;
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0) << std::strerror(errno);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  inFreshThread([&] {
    ASSERT_TRUE(confineCurrentThread(layout.rules()).has_value());
    EXPECT_EQ(::isatty(terminal), 1) << std::strerror(errno);
    winsize size{};
    EXPECT_EQ(::ioctl(terminal, TIOCGWINSZ, &size), 0) << std::strerror(errno);
    // Opening a terminal anew is refused, which shows that the two calls above work because the
    // descriptor is older than the confinement.
    EXPECT_EQ(openAndClose("/dev/ptmx", O_RDWR | O_NOCTTY), EACCES);
  });
  ::close(terminal);
}

TEST(ConfinementTest, AJournalThatDoesNotExistYetIsMadeEmptyAndIsTheOnlyFileWritableThere) {
  const LandlockSupport kernel = landlockSupport();
  QUILLMERE_REQUIRE_LANDLOCK(kernel);
  const Layout layout;
  ConfinementRules rules = layout.rules();
  rules.journalFile = layout.url("undo/fresh-journal");
  inFreshThread([&] {
    ASSERT_TRUE(confineCurrentThread(rules).has_value());
    // There is no O_CREAT here, so 0 means confineCurrentThread had already made the file. A
    // Landlock file rule is attached to an open file, so the journal has to exist before the
    // thread is bound.
    EXPECT_EQ(openAndClose(layout.path("undo/fresh-journal"), O_WRONLY | O_APPEND), 0);
    // The journal of the usual rules is now just a neighbour, and is refused like one.
    EXPECT_EQ(openAndClose(layout.path("undo/journal"), O_WRONLY), EACCES);
  });
  EXPECT_EQ(std::filesystem::file_size(layout.path("undo/fresh-journal")), 0U);
}

// Each change spoils one place in rules that are otherwise valid, so the expected error can come
// from that place alone.
struct FailureCase {
  const char* name;
  void (*change)(const Layout&, ConfinementRules&);
  std::errc expected;
};

// The last row differs from the test above: a missing journal is made, but the folder that should
// hold it is not.
const FailureCase kFailures[] = {
    {"a RAW folder that is missing",
     [](const Layout& l, ConfinementRules& r) { r.rawFolder = l.url("missing"); },
     std::errc::no_such_file_or_directory},
    {"a selects folder that is a file",
     [](const Layout& l, ConfinementRules& r) { r.selectsFolder = l.url("selects/IMG_1.jpg"); },
     std::errc::not_a_directory},
    {"a journal that is a folder",
     [](const Layout& l, ConfinementRules& r) { r.journalFile = l.url("undo"); },
     std::errc::is_a_directory},
    {"a journal in a folder that is missing",
     [](const Layout& l, ConfinementRules& r) { r.journalFile = l.url("missing/journal"); },
     std::errc::no_such_file_or_directory},
};

TEST(ConfinementTest, FailsWithTheReasonAndLeavesTheThreadFreeWhenAPlaceCannotBeOpened) {
  const LandlockSupport kernel = landlockSupport();
  QUILLMERE_REQUIRE_LANDLOCK(kernel);
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    const Layout layout;
    ConfinementRules rules = layout.rules();
    c.change(layout, rules);
    inFreshThread([&] {
      const auto confined = confineCurrentThread(rules);
      ASSERT_FALSE(confined.has_value());
      EXPECT_EQ(confined.error().code, c.expected) << confined.error().message;
      // Tried on the same thread after the failure: a run that could not be confined must not be
      // left partly bound.
      EXPECT_EQ(openAndClose(layout.path("outside/victim.xmp"), O_WRONLY), 0);
    });
  }
}

TEST(ConfinementTest, SaysWhichAbiConfinesRunsOnThisKernel) {
  const LandlockSupport kernel = landlockSupport();
  QUILLMERE_REQUIRE_LANDLOCK(kernel);
  // Asked on a thread that is not confined, so the text tells what a run would get, not the state
  // of the caller.
  EXPECT_EQ(confinementDescription(), "Confinement: Landlock ABI " + std::to_string(kernel.abi));
}

// A kernel without Landlock, or with it turned off, is stood in for by a
// filter that answers for it: the run goes on unconfined and says so.
TEST(ConfinementTest, WithoutLandlockARunGoesOnUnconfined) {
  // No check for Landlock comes first, because the refusal is imitated and the test does not
  // depend on the kernel having it.
  const struct {
    int refusal;
    const char* description;
  } cases[] = {
      {ENOSYS, "Confinement: none (the kernel has no Landlock)"},
      {EOPNOTSUPP, "Confinement: none (Landlock is turned off in the kernel)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    const Layout layout;
    inFreshThread([&] {
      // The filter has to be in place before the first question about Landlock. Each case has its
      // own thread because the second must see EOPNOTSUPP, not the ENOSYS of the first.
      ASSERT_TRUE(refuseSystemCall(SYS_landlock_create_ruleset, c.refusal));
      EXPECT_EQ(landlockSupport().missingReason, c.refusal);
      const auto confined = confineCurrentThread(layout.rules());
      // Missing Landlock counts as a success with isConfined false, unlike a folder that cannot be
      // opened, which is an error.
      ASSERT_TRUE(confined.has_value()) << confined.error().message;
      EXPECT_FALSE(confined->isConfined());
      EXPECT_EQ(confinementDescription(), c.description);
      EXPECT_EQ(openAndClose(layout.path("outside/victim.xmp"), O_WRONLY), 0);
    });
  }
}

} // namespace
} // namespace quillmere
