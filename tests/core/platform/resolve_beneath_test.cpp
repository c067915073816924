/*
 * Runs lookups and opens beneath a chosen folder against real trees of links, to pin which names
 * resolve and which are refused. Each parameterised test builds its tree and takes any snapshot of
 * the outside first, then does its lookups inside withResolver, so the same expectations must hold
 * with openat2 left alone and with it refused. Resolved places are compared by device and inode,
 * because several paths can lead to one file. The tests that open for writing also compare the
 * outside before and after, so an error code alone does not count as a refusal.
 */
#include "core/platform/resolve_beneath.h"
#include "support/escape_library.h"
#include "support/file_bytes.h"
#include "support/fresh_thread.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillmere {
namespace {

using testing_support::EscapeLibrary;
using testing_support::inFreshThread;
using testing_support::PlantedLink;
using testing_support::refuseSystemCall;
using testing_support::SnapshotDetail;
using testing_support::snapshotTree;
using testing_support::TempTree;

// The kernel's openat2 decides what it can; without it (kernels before 5.6,
// or a container's filter) the walk by identities decides everything.
enum class Resolver { Kernel, WalkOnly };

// Runs check on a new thread, for WalkOnly after openat2 has been made to fail there with ENOSYS;
// a lookup made before that could still use the kernel. If the refusal cannot be set up,
// ASSERT_TRUE leaves the lambda and check does not run. The lambda captures by reference, so the
// thread must finish before this returns.
template <typename Check> void withResolver(Resolver resolver, Check check) {
  inFreshThread([&] {
    if (resolver == Resolver::WalkOnly) {
      ASSERT_TRUE(refuseSystemCall(SYS_openat2, ENOSYS));
    }
    check();
  });
}

// Gives the device and inode of what the path finally leads to, since stat follows links: RAW-link
// and RAW give the same pair. A dangling link, like any other failure, gives nullopt.
std::optional<FileIdentity> identityAt(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

// Looks the name up from an open folder descriptor, so the answer does not depend on the folder's
// path. Flags of 0 let fstatat follow a final link, which keeps the result comparable with
// identityAt, and the name "." gives the folder itself.
std::optional<FileIdentity> identityIn(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, 0) != 0)
    return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

// root/RAW is the chosen folder, root/RAW-link leads to it, root/outside was never chosen.
class Tree {
public:
  // A relative link target counts from the folder that holds the link, not from the root.
  // RAW/sub/escape therefore climbs from RAW/sub through RAW to the root and then enters
  // outside/folder.
  Tree() {
    m_tree.files(
        {"RAW/plain.xmp", "RAW/sub/inner.xmp", "outside/victim.xmp", "outside/folder/IMG_2.xmp"});
    m_tree.link("RAW", "RAW-link");
    m_tree.link("sub/inner.xmp", "RAW/inside-relative.xmp");
    m_tree.link(m_tree.path("RAW/sub/inner.xmp"), "RAW/inside-absolute.xmp");
    // The target lies in RAW but is spelled through RAW-link, so comparing path text with RAW
    // would wrongly call it outside.
    m_tree.link(m_tree.path("RAW-link/sub/inner.xmp"), "RAW/inside-through-link.xmp");
    // Leaves RAW for the root and comes straight back, so the case turns on where the link lands
    // and not on each step.
    m_tree.link("../RAW/sub/inner.xmp", "RAW/out-and-back.xmp");
    m_tree.link("sub", "RAW/alias");
    m_tree.link("sub/missing.xmp", "RAW/inside-dangling.xmp");
    m_tree.link("../outside/victim.xmp", "RAW/outside-relative.xmp");
    m_tree.link(m_tree.path("outside/victim.xmp"), "RAW/outside-absolute.xmp");
    m_tree.link("../outside/missing.xmp", "RAW/outside-dangling.xmp");
    // Even the folder on the way is missing here, and the expected answer is still Outside rather
    // than Absent.
    m_tree.link("../outside/nowhere/missing.xmp", "RAW/outside-missing-folder.xmp");
    m_tree.link("../../outside/folder", "RAW/sub/escape");
    m_tree.link("..", "RAW/to-parent");
    m_tree.link("loop-b.xmp", "RAW/loop-a.xmp");
    m_tree.link("loop-a.xmp", "RAW/loop-b.xmp");
  }

  [[nodiscard]] std::string path(std::string_view relative) const { return m_tree.path(relative); }
  [[nodiscard]] FileURL url(std::string_view relative) const { return m_tree.url(relative); }

private:
  TempTree m_tree;
};

enum class Expect { Exists, Absent, Outside, Loop };

struct Case {
  const char* relative;
  Expect expect;
  /// Where an existing place is, relative to the tree's root.
  const char* place = nullptr;
};

// The first name is looked up from the chosen folder. A ".." that stays inside is allowed:
// sub/../plain.xmp ends at RAW/plain.xmp, while ../outside/victim.xmp leaves. The place stays null
// for outcomes other than Exists, whose branches do not read it.
const Case kCases[] = {
    {"plain.xmp", Expect::Exists, "RAW/plain.xmp"},
    {"missing.xmp", Expect::Absent},
    {"sub/../plain.xmp", Expect::Exists, "RAW/plain.xmp"},
    {"inside-relative.xmp", Expect::Exists, "RAW/sub/inner.xmp"},
    {"inside-absolute.xmp", Expect::Exists, "RAW/sub/inner.xmp"},
    {"inside-through-link.xmp", Expect::Exists, "RAW/sub/inner.xmp"},
    {"out-and-back.xmp", Expect::Exists, "RAW/sub/inner.xmp"},
    {"alias/inner.xmp", Expect::Exists, "RAW/sub/inner.xmp"},
    {"inside-dangling.xmp", Expect::Absent},
    {"outside-relative.xmp", Expect::Outside},
    {"outside-absolute.xmp", Expect::Outside},
    {"outside-dangling.xmp", Expect::Outside},
    {"outside-missing-folder.xmp", Expect::Outside},
    {"sub/escape/IMG_2.xmp", Expect::Outside},
    {"sub/escape/new.xmp", Expect::Outside},
    {"to-parent/outside/victim.xmp", Expect::Outside},
    {"../outside/victim.xmp", Expect::Outside},
    {"loop-a.xmp", Expect::Loop},
};

class ResolveBeneathTest : public testing::TestWithParam<Resolver> {};

// The same answers whether the library is chosen by its own path or through a
// link to it: it is the folder, not its path, that bounds the walk.
TEST_P(ResolveBeneathTest, FollowsLinksThatLandInsideAndRefusesThoseThatLeave) {
  const Tree tree;
  withResolver(GetParam(), [&] {
    for (const char* chosen : {"RAW", "RAW-link"}) {
      const auto folder = ChosenFolder::open(tree.url(chosen));
      ASSERT_TRUE(folder.has_value());
      for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(chosen) + ": " + c.relative);
        const auto place = resolveBeneath(*folder, c.relative);
        const auto exists = existsBeneath(*folder, c.relative);
        switch (c.expect) {
        case Expect::Exists:
          ASSERT_TRUE(place.has_value()) << place.error().message;
          EXPECT_TRUE(place->exists);
          EXPECT_EQ(identityIn(place->folder.get(), place->name), identityAt(tree.path(c.place)));
          EXPECT_EQ(identityAt(place->location.path()), identityAt(tree.path(c.place)))
              << place->location.path();
          EXPECT_EQ(exists, true);
          break;
        case Expect::Absent:
          ASSERT_TRUE(place.has_value()) << place.error().message;
          EXPECT_FALSE(place->exists);
          EXPECT_EQ(exists, false);
          break;
        case Expect::Outside:
          ASSERT_FALSE(place.has_value());
          EXPECT_EQ(place.error().code, FileErrc::leadsOutsideFolder);
          EXPECT_EQ(place.error().message,
                    "It points outside the chosen folder and was left alone.");
          ASSERT_FALSE(exists.has_value());
          EXPECT_EQ(exists.error().code, FileErrc::leadsOutsideFolder);
          break;
        case Expect::Loop:
          ASSERT_FALSE(place.has_value());
          EXPECT_EQ(place.error().code, std::errc::too_many_symbolic_link_levels);
          break;
        }
      }
    }
  });
}

TEST_P(ResolveBeneathTest, AMissingEntryIsPlacedWhereItWouldBeMadeAndAKeptLinkCounts) {
  const Tree tree;
  withResolver(GetParam(), [&] {
    const auto folder = ChosenFolder::open(tree.url("RAW"));
    ASSERT_TRUE(folder.has_value());
    const auto dangling = resolveBeneath(*folder, "inside-dangling.xmp");
    ASSERT_TRUE(dangling.has_value());
    // The link points at sub/missing.xmp, so the place is the folder RAW/sub with the name
    // missing.xmp, not RAW with the link's own name.
    EXPECT_EQ(identityIn(dangling->folder.get(), "."), identityAt(tree.path("RAW/sub")));
    EXPECT_EQ(dangling->name, "missing.xmp");

    // Keep stops at the final link itself, so a link whose target lies outside still resolves,
    // with its own name and location in RAW.
    const auto kept = resolveBeneath(*folder, "outside-relative.xmp", FinalLink::Keep);
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->exists);
    EXPECT_EQ(kept->name, "outside-relative.xmp");
    EXPECT_EQ(kept->location, tree.url("RAW/outside-relative.xmp"));
  });
}

TEST_P(ResolveBeneathTest, OpensThroughLinksInsideAndNeverWritesOutside) {
  const Tree tree;
  const auto outsideBefore = snapshotTree(tree.path("outside"), SnapshotDetail::WithBytes);
  withResolver(GetParam(), [&] {
    const auto folder = ChosenFolder::open(tree.url("RAW"));
    ASSERT_TRUE(folder.has_value());

    const auto read = openBeneath(*folder, "inside-absolute.xmp", O_RDONLY);
    ASSERT_TRUE(read.has_value()) << read.error().message;
    char byte = 0;
    EXPECT_EQ(::read(read->get(), &byte, 1), 1);
    EXPECT_EQ(byte, 'x');

    for (const char* escape : {"outside-relative.xmp", "outside-absolute.xmp",
                               "outside-dangling.xmp", "sub/escape/new.xmp"}) {
      SCOPED_TRACE(escape);
      // These flags would leave marks if an open went through: victim.xmp would be emptied, and
      // missing.xmp or new.xmp would appear, which the snapshot comparison at the end would catch.
      const auto written = openBeneath(*folder, escape, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_FALSE(written.has_value());
      EXPECT_EQ(written.error().code, FileErrc::leadsOutsideFolder);
    }
    // An exclusive create never follows the link it finds, as open(2).
    const auto exclusive =
        openBeneath(*folder, "outside-dangling.xmp", O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_FALSE(exclusive.has_value());
    EXPECT_EQ(exclusive.error().code, std::errc::file_exists);

    // Without O_EXCL the dangling link is followed and its target is made inside, at
    // RAW/sub/missing.xmp.
    const auto created = openBeneath(*folder, "inside-dangling.xmp", O_WRONLY | O_CREAT, 0644);
    EXPECT_TRUE(created.has_value()) << created.error().message;
    const auto absolute = openBeneath(*folder, "/etc/passwd", O_RDONLY);
    ASSERT_FALSE(absolute.has_value());
    EXPECT_EQ(absolute.error().code, std::errc::invalid_argument);
  });
  EXPECT_EQ(snapshotTree(tree.path("outside"), SnapshotDetail::WithBytes), outsideBefore);
  EXPECT_TRUE(identityAt(tree.path("RAW/sub/missing.xmp")).has_value());
}

// The links of the library that a rating run will meet: each one that leads
// outside is caught, the one inside is followed, and nothing outside changes.
TEST_P(ResolveBeneathTest, CatchesEveryEscapePlantedInALibrary) {
  const EscapeLibrary library;
  const auto outsideBefore = library.outsideState();
  withResolver(GetParam(), [&] {
    for (const std::string& chosen : {library.raw(), library.rawThroughLink()}) {
      const auto folder = ChosenFolder::open(*FileURL::fromPath(chosen));
      ASSERT_TRUE(folder.has_value());
      for (const PlantedLink& link : EscapeLibrary::kPlantedLinks) {
        SCOPED_TRACE(std::string(link.why) + " in " + chosen);
        // O_RDWR neither creates nor truncates, so a link that is followed needs an existing
        // target that can be written.
        const auto opened = openBeneath(*folder, link.name, O_RDWR);
        if (link.verdict == PlantedLink::Verdict::LeftAlone) {
          ASSERT_FALSE(opened.has_value());
          EXPECT_EQ(opened.error().code, FileErrc::leadsOutsideFolder);
        } else {
          EXPECT_TRUE(opened.has_value()) << opened.error().message;
        }
      }
    }
  });
  EXPECT_EQ(library.outsideState(), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(Resolvers, ResolveBeneathTest,
                         testing::Values(Resolver::Kernel, Resolver::WalkOnly),
                         [](const testing::TestParamInfo<Resolver>& param) {
                           // GoogleTest wants these names unique and made of letters, digits and
                           // underscores.
                           return param.param == Resolver::Kernel ? "Openat2" : "WalkOnly";
                         });

// A plain file and a missing path are both refused, each with its own error code.
TEST(ChosenFolderTest, RefusesWhatIsNoFolder) {
  const Tree tree;
  EXPECT_EQ(ChosenFolder::open(tree.url("RAW/plain.xmp")).error().code, std::errc::not_a_directory);
  EXPECT_EQ(ChosenFolder::open(tree.url("missing")).error().code,
            std::errc::no_such_file_or_directory);
}

} // namespace
} // namespace quillmere
