// The command line's confinement of its whole process: the folder command,
// built into this test from the program's own sources, is set up in a forked
// child (which has one thread, as the program has when it starts) and the
// child then tries what a fault in a run could try. The shipped program has no
// such entry point.

#include "cli/folder_command.h"
#include "core/platform/confinement.h"
#include "support/ci.h"
#include "support/temp_tree.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmere::cli {
namespace {

using testing_support::TempTree;

// What the child reports back in its exit status.
enum Outcome : int {
  kConfined = 1 << 0,
  kWriteOutsideRefused = 1 << 1,
  kWriteInRawAllowed = 1 << 2,
  kWriteInSelectsRefused = 1 << 3,
  kWriteBeforeAllowed = 1 << 4,
};

bool opensForWriting(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0)
    ::close(fd);
  return fd >= 0;
}

bool refusedWithEacces(const std::string& path) {
  return !opensForWriting(path) && errno == EACCES;
}

TEST(ConfinedProcessTest, OnceTheFoldersAreKnownNothingOutsideTheRawFolderCanBeWritten) {
  if (landlockSupport().abi == 0)
    QUILLMERE_SKIP_UNLESS_CI("the kernel has no Landlock");
  const TempTree tree;
  tree.files({"Selects/IMG_1.jpg", "RAW/IMG_1.CR2"});
  tree.folder("outside");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int outcome = opensForWriting(tree.path("outside/before.txt")) ? kWriteBeforeAllowed : 0;
    const FolderCommand command(
        FolderOperands{tree.url("Selects"), tree.url("RAW")});
    if (command.confinement().isConfined())
      outcome |= kConfined;
    if (refusedWithEacces(tree.path("outside/victim.xmp")))
      outcome |= kWriteOutsideRefused;
    if (refusedWithEacces(tree.path("Selects/IMG_1.xmp")))
      outcome |= kWriteInSelectsRefused;
    if (opensForWriting(tree.path("RAW/IMG_1.xmp")))
      outcome |= kWriteInRawAllowed;
    ::_exit(outcome);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  const int outcome = WEXITSTATUS(status);
  EXPECT_TRUE(outcome & kWriteBeforeAllowed) << "the child could not write before";
  EXPECT_TRUE(outcome & kConfined);
  EXPECT_TRUE(outcome & kWriteOutsideRefused) << "a file outside both folders was opened";
  EXPECT_TRUE(outcome & kWriteInSelectsRefused) << "the selects folder was opened for writing";
  EXPECT_TRUE(outcome & kWriteInRawAllowed);
  EXPECT_FALSE(std::filesystem::exists(tree.path("outside/victim.xmp")));
  EXPECT_FALSE(std::filesystem::exists(tree.path("Selects/IMG_1.xmp")));
}

} // namespace
} // namespace quillmere::cli
