#include "core/platform/file_system.h"
#include "core/platform/staged_file.h"
#include "support/fail_with.h"
#include "support/scoped_system_calls.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <expected>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quillmere {
namespace {

using testing_support::failWith;
using testing_support::ScopedSystemCalls;
using testing_support::TempFolder;
namespace fs = std::filesystem;

mode_t permissionsOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(FileSystemTest, ReadsWholeFilesAndReportsTheSystemsError) {
  TempFolder folder;
  std::string big(300'000, 'x');
  big[1] = '\0';
  folder.write("big.xmp", big);
  EXPECT_EQ(readFile(folder.url("big.xmp")), big);
  folder.write("empty.xmp", "");
  EXPECT_EQ(readFile(folder.url("empty.xmp")), "");

  EXPECT_EQ(
      readFile(folder.url("missing.xmp")).error(),
      (Error(std::make_error_code(std::errc::no_such_file_or_directory),
             "The file \u201Cmissing.xmp\u201D couldn\u2019t be opened because there is no such "
             "file.")));
  fs::create_directory(folder.path() / "folder.xmp");
  EXPECT_EQ(
      readFile(folder.url("folder.xmp")).error(),
      (Error(std::make_error_code(std::errc::is_a_directory),
             "The file \u201Cfolder.xmp\u201D couldn\u2019t be opened because it is a folder.")));
}

TEST(FileSystemTest, ExistenceFollowsLinksAndCountsFolders) {
  TempFolder folder;
  folder.write("file.xmp", "x");
  fs::create_directory(folder.path() / "folder.xmp");
  fs::create_symlink("file.xmp", folder.path() / "link.xmp");
  fs::create_symlink("nowhere.xmp", folder.path() / "dangling.xmp");

  EXPECT_TRUE(fileExists(folder.url("file.xmp")));
  EXPECT_TRUE(fileExists(folder.url("folder.xmp")));
  EXPECT_TRUE(fileExists(folder.url("link.xmp")));
  EXPECT_FALSE(fileExists(folder.url("dangling.xmp")));
  EXPECT_FALSE(fileExists(folder.url("missing.xmp")));
  EXPECT_TRUE(isDanglingLink(folder.url("dangling.xmp")));
  EXPECT_FALSE(isDanglingLink(folder.url("link.xmp")));
  EXPECT_EQ(fileIdentity(folder.url("link.xmp")), fileIdentity(folder.url("file.xmp")));
}

// Only a folder, reached through links or not, is one; a path that reaches
// nothing answers the system's error, so that a caller can tell a missing
// folder from one it may not look at.
TEST(FileSystemTest, FolderTestFollowsLinksAndReportsTheSystemsError) {
  TempFolder folder;
  folder.write("file.jpg", "x");
  fs::create_directory(folder.path() / "folder");
  fs::create_directory_symlink("folder", folder.path() / "link");
  fs::create_symlink("nowhere", folder.path() / "dangling");
  struct Case {
    const char* name;
    std::expected<bool, std::errc> answer;
  };
  const Case cases[] = {
      {"folder", true},
      {"link", true},
      {"file.jpg", false},
      {"missing", std::unexpected(std::errc::no_such_file_or_directory)},
      {"dangling", std::unexpected(std::errc::no_such_file_or_directory)},
      {"file.jpg/inside", std::unexpected(std::errc::not_a_directory)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = isFolder(folder.url(c.name));
    ASSERT_EQ(answer.has_value(), c.answer.has_value());
    if (answer)
      EXPECT_EQ(*answer, *c.answer);
    else
      EXPECT_EQ(answer.error().code, std::make_error_code(c.answer.error()));
  }
}

// One flush per file system, however many of the folders it holds; a folder
// whose file system was not flushed, or that is not there, is answered false
// so that its files are flushed one by one.
TEST(FileSystemTest, SyncsEachFileSystemOnceAndSaysWhichFoldersAreDurable) {
  static int syncs = 0;
  syncs = 0;
  TempFolder folder;
  fs::create_directory(folder.path() / "a");
  fs::create_directory(folder.path() / "b");
  // Always mounted, and never the file system the temporary folder is on.
  const FileURL proc = *FileURL::fromPath("/proc");
  ASSERT_NE(fileIdentity(proc)->device, fileIdentity(folder.url("a"))->device);
  const std::vector<FileURL> folders = {folder.url("a"), proc, folder.url("b"), folder.url("a"),
                                        folder.url("missing")};
  ScopedSystemCalls calls;
  calls->syncfs = [](int fd) {
    ++syncs;
    return ::syncfs(fd);
  };
  EXPECT_EQ(syncFileSystems(folders), (std::vector<bool>{true, true, true, true, false}));
  EXPECT_EQ(syncs, 2);
  EXPECT_TRUE(syncFileSystems({}).empty());

  failWith(calls->syncfs, EIO);
  EXPECT_EQ(syncFileSystems(folders), (std::vector<bool>{false, false, false, false, false}));
}

TEST(FileErrorTest, OutOfSpaceIsNoRoomOrNoQuota) {
  EXPECT_TRUE(isOutOfSpace(posixError(ENOSPC)));
  EXPECT_TRUE(isOutOfSpace(posixError(EDQUOT)));
  EXPECT_FALSE(isOutOfSpace(posixError(EIO)));
  EXPECT_FALSE(isOutOfSpace(posixError(EFBIG)));
  EXPECT_FALSE(isOutOfSpace(corruptFileError()));
}

TEST(FileSystemTest, ReplaceKeepsPermissionBitsAndLeavesNoTemporary) {
  TempFolder folder;
  folder.write("A.xmp", "old");
  fs::permissions(folder.path() / "A.xmp", fs::perms(0640));

  ASSERT_TRUE(replaceFileAtomically(folder.url("A.xmp"), "new content"));
  EXPECT_EQ(folder.read("A.xmp"), "new content");
  EXPECT_EQ(permissionsOf(folder.path() / "A.xmp"), 0640u);
  EXPECT_EQ(folder.names(), (std::set<std::string>{"A.xmp"}));
}

// A link to a sidecar (say, one kept in a shared folder) must stay a link; the
// file it leads to takes the new content, and its temporary lies beside it.
TEST(FileSystemTest, ReplaceThroughLinkWritesTheLinkedFile) {
  TempFolder folder;
  folder.write("store/real.xmp", "old");
  fs::create_directory(folder.path() / "raws");
  fs::create_symlink("../store/real.xmp", folder.path() / "raws/A.xmp");

  ASSERT_TRUE(replaceFileAtomically(folder.url("raws/A.xmp"), "new"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "raws/A.xmp"));
  EXPECT_EQ(folder.read("store/real.xmp"), "new");
  EXPECT_EQ(folder.names("raws"), (std::set<std::string>{"A.xmp"}));
  EXPECT_EQ(folder.names("store"), (std::set<std::string>{"real.xmp"}));
}

// A file, a folder and a link to nowhere, each where a file is to be created.
void placeWhatACreateMustNotReplace(const TempFolder& folder) {
  folder.write("file.xmp", "keep");
  fs::create_directory(folder.path() / "folder.xmp");
  fs::create_symlink("nowhere.xmp", folder.path() / "dangling.xmp");
}

// Each create over them fails as existing, and the file keeps its bytes.
void expectCreatesOverThemFail(const TempFolder& folder) {
  for (const char* name : {"file.xmp", "folder.xmp", "dangling.xmp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(createFileExclusively(folder.url(name), "new").error(),
              (Error(std::make_error_code(std::errc::file_exists),
                     "The file \u201C" + std::string(name) +
                         "\u201D couldn\u2019t be saved because a file with the same name already "
                         "exists.")));
  }
  EXPECT_EQ(folder.read("file.xmp"), "keep");
}

TEST(FileSystemTest, CreateNeverReplacesAnything) {
  TempFolder folder;
  placeWhatACreateMustNotReplace(folder);
  const auto before = folder.names();

  expectCreatesOverThemFail(folder);
  EXPECT_FALSE(fs::exists(folder.path() / "nowhere.xmp"));
  EXPECT_EQ(folder.names(), before);

  ASSERT_TRUE(createFileExclusively(folder.url("new.xmp"), "fresh"));
  EXPECT_EQ(folder.read("new.xmp"), "fresh");
}

TEST(FileSystemTest, CreateFallsBackToLinkWhereNoReplaceRenameIsMissing) {
  TempFolder folder;
  folder.write("taken.xmp", "keep");
  ScopedSystemCalls calls;
  failWith(calls->renameNoReplace, EINVAL);

  ASSERT_TRUE(createFileExclusively(folder.url("new.xmp"), "fresh"));
  EXPECT_EQ(folder.read("new.xmp"), "fresh");
  EXPECT_EQ(createFileExclusively(folder.url("taken.xmp"), "new").error().code,
            std::errc::file_exists);
  EXPECT_EQ(folder.read("taken.xmp"), "keep");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"new.xmp", "taken.xmp"}));
}

// How FAT and exFAT drivers (EPERM), rclone (EIO) and other file systems
// refuse a hard link once the no-replace rename is refused too.
struct LinkRefusal {
  const char* name;
  int error;
};

constexpr LinkRefusal kLinkRefusals[] = {
    {"EPERM", EPERM},           {"EIO", EIO},       {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS},
    {"EOPNOTSUPP", EOPNOTSUPP}, {"EMLINK", EMLINK},
};

// The calls of the file layer in order, for the one test at a time that
// swaps them in.
std::vector<std::string>& callLog() {
  static std::vector<std::string> log;
  return log;
}

int refusedLink = 0;

// The no-replace rename and link refused as \p refusal says; every call is
// logged and otherwise done for real.
void installLinklessFileSystem(SystemCalls& c, int refusal) {
  refusedLink = refusal;
  callLog().clear();
  c.renameNoReplace = [](const char*, const char*) {
    callLog().emplace_back("renameNoReplace");
    errno = EINVAL;
    return -1;
  };
  c.link = [](const char*, const char*) {
    callLog().emplace_back("link");
    errno = refusedLink;
    return -1;
  };
  c.fsync = [](int fd) {
    callLog().emplace_back("fsync");
    return ::fsync(fd);
  };
  c.close = [](int fd) {
    callLog().emplace_back("close");
    return ::close(fd);
  };
  c.lstat = [](const char* path, struct stat* status) {
    callLog().emplace_back("lstat");
    return ::lstat(path, status);
  };
  c.rename = [](const char* from, const char* to) {
    callLog().emplace_back("rename");
    return ::rename(from, to);
  };
}

class LinklessCreateTest : public testing::TestWithParam<LinkRefusal> {};

TEST_P(LinklessCreateTest, CreatesAfterLookingAndRenamingAtOnceAndNeverReplaces) {
  TempFolder folder;
  placeWhatACreateMustNotReplace(folder);
  const auto before = folder.names();
  ScopedSystemCalls calls;
  installLinklessFileSystem(systemCalls(), GetParam().error);

  expectCreatesOverThemFail(folder);
  EXPECT_EQ(folder.names(), before);

  callLog().clear();
  ASSERT_TRUE(createFileExclusively(folder.url("new.xmp"), "fresh"));
  EXPECT_EQ(folder.read("new.xmp"), "fresh");
  EXPECT_EQ(permissionsOf(folder.path() / "new.xmp") & 0600, 0600u);
  // Flushed and closed before the look, and nothing between the look and the
  // rename: the name is free as late as this process can make sure of it.
  // The folder is flushed last.
  EXPECT_EQ(callLog(), (std::vector<std::string>{"fsync", "close", "renameNoReplace", "link",
                                                 "lstat", "rename", "fsync"}));
  auto after = before;
  after.insert("new.xmp");
  EXPECT_EQ(folder.names(), after);
}

INSTANTIATE_TEST_SUITE_P(Refusals, LinklessCreateTest, testing::ValuesIn(kLinkRefusals),
                         [](const auto& test) { return std::string(test.param.name); });

// A link refused because the name is taken is the answer itself: nothing
// looks again or renames.
TEST(FileSystemTest, LinkFindingTheNameTakenEndsTheCreate) {
  TempFolder folder;
  folder.write("taken.xmp", "keep");
  ScopedSystemCalls calls;
  installLinklessFileSystem(systemCalls(), EEXIST);
  EXPECT_EQ(createFileExclusively(folder.url("taken.xmp"), "new").error().code,
            std::errc::file_exists);
  EXPECT_EQ(std::ranges::count(callLog(), "rename"), 0);
  EXPECT_EQ(folder.read("taken.xmp"), "keep");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"taken.xmp"}));
}

struct LinklessFault {
  const char* name;
  void (*inject)(SystemCalls&);
  Error error;
};

const LinklessFault kLinklessFaults[] = {
    {"LookFails",
     [](SystemCalls& c) {
       failWith(c.lstat, EIO);
     },
     Error(std::make_error_code(std::errc::io_error),
           "The file \u201CA.xmp\u201D couldn\u2019t be saved because the disk or share reported "
           "an input/output error.")},
    {"RenameFails",
     [](SystemCalls& c) {
       failWith(c.rename, EROFS);
     },
     Error(std::make_error_code(std::errc::read_only_file_system),
           "The file \u201CA.xmp\u201D couldn\u2019t be saved because the volume is read only.")},
};

class LinklessCreateFaultTest : public testing::TestWithParam<LinklessFault> {};

TEST_P(LinklessCreateFaultTest, FailureLeavesNothing) {
  TempFolder folder;
  {
    ScopedSystemCalls calls;
    installLinklessFileSystem(systemCalls(), EPERM);
    GetParam().inject(systemCalls());
    EXPECT_EQ(createFileExclusively(folder.url("A.xmp"), "new").error(), GetParam().error);
  }
  EXPECT_TRUE(folder.names().empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, LinklessCreateFaultTest, testing::ValuesIn(kLinklessFaults),
                         [](const auto& test) { return std::string(test.param.name); });

struct Fault {
  const char* name;
  void (*inject)(SystemCalls&);
};

constexpr int kInjected = EIO;

const Fault kFaults[] = {
    {"write",
     [](SystemCalls& c) {
       failWith(c.write, kInjected);
     }},
    {"fsync",
     [](SystemCalls& c) {
       failWith(c.fsync, kInjected);
     }},
    {"close",
     [](SystemCalls& c) {
       c.close = [](int fd) {
         ::close(fd);
         errno = kInjected;
         return -1;
       };
     }},
    {"rename",
     [](SystemCalls& c) {
       failWith(c.rename, kInjected);
       failWith(c.renameNoReplace, kInjected);
     }},
    {"open",
     [](SystemCalls& c) {
       failWith(c.open, kInjected);
     }},
};

class FileSystemFaultTest : public testing::TestWithParam<Fault> {};

TEST_P(FileSystemFaultTest, FailedReplaceLeavesTheOldFileAndNoTemporary) {
  TempFolder folder;
  folder.write("A.xmp", "old");
  {
    ScopedSystemCalls calls;
    GetParam().inject(systemCalls());
    EXPECT_EQ(replaceFileAtomically(folder.url("A.xmp"), "new").error(),
              (Error(std::make_error_code(std::errc::io_error),
                     "The file \u201CA.xmp\u201D couldn\u2019t be saved because the disk or share "
                     "reported an input/output error.")));
  }
  EXPECT_EQ(folder.read("A.xmp"), "old");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"A.xmp"}));
}

TEST_P(FileSystemFaultTest, FailedCreateLeavesNothing) {
  TempFolder folder;
  {
    ScopedSystemCalls calls;
    GetParam().inject(systemCalls());
    EXPECT_EQ(createFileExclusively(folder.url("A.xmp"), "new").error().code, std::errc::io_error);
  }
  EXPECT_TRUE(folder.names().empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, FileSystemFaultTest, testing::ValuesIn(kFaults),
                         [](const auto& test) { return std::string(test.param.name); });

// Root may write anywhere, so the refusal is shown as an unprivileged user.
TEST(FileSystemTest, ReadOnlyFolderRefusesBothWritesAsUnprivilegedUser) {
  TempFolder folder;
  folder.write("ro/A.xmp", "old");
  fs::permissions(folder.path(), fs::perms(0755));
  fs::permissions(folder.path() / "ro", fs::perms(0555));
  fs::permissions(folder.path() / "ro/A.xmp", fs::perms(0644));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(2);
    // The refusal must come from the folder, not from a path this user cannot reach.
    if (readFile(folder.url("ro/A.xmp")) != "old")
      ::_exit(3);
    const auto replaced = replaceFileAtomically(folder.url("ro/A.xmp"), "new");
    const auto created = createFileExclusively(folder.url("ro/B.xmp"), "new");
    const bool refused = !replaced && replaced.error().code == std::errc::permission_denied &&
                         !created && created.error().code == std::errc::permission_denied;
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3)
    GTEST_SKIP() << "the temporary folder is out of an unprivileged user's reach";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(folder.read("ro/A.xmp"), "old");
  EXPECT_EQ(folder.names("ro"), (std::set<std::string>{"A.xmp"}));
}

TEST(StagedFileTest, RecognisesOnlyItsOwnTemporaries) {
  TempFolder folder;
  auto staged = StagedFile::write(folder.url("IMG_1.xmp"), "x", StagedFile::Placement::CreateOnly,
                                  StagedFile::Durability::Deferred);
  ASSERT_TRUE(staged);
  EXPECT_TRUE(isStagedFileName(staged->temporary().lastPathComponent()));
  EXPECT_TRUE(isStagedFileName(".IMG_1.xmp.quillmere-aZ09xY.tmp"));
  for (const char* name : {"IMG_1.xmp", ".IMG_1.xmp.quillmere-aZ09x.tmp",
                           ".IMG_1.xmp.quillmere-aZ-9xY.tmp", "IMG_1.xmp.quillmere-aZ09xY.tmp",
                           ".quillmere-aZ09xY.tmp", ".IMG_1.xmp.quillmere-aZ09xY.tmp~"})
    EXPECT_FALSE(isStagedFileName(name)) << name;
}

struct LongNameCase {
  const char* label;
  std::string name;
  /// How much of the name the temporary carries.
  std::size_t kept;
};

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

class StagedFileNameTest : public testing::TestWithParam<LongNameCase> {};

// A name may use the whole 255-byte limit; the temporary beside it, 22 bytes
// longer than the name, must still be a legal name and one of ours.
TEST_P(StagedFileNameTest, TemporaryOfALongNameStaysWithinTheNameLimit) {
  const LongNameCase& c = GetParam();
  TempFolder folder;
  folder.write(c.name, "old");
  for (const auto placement : {StagedFile::Placement::Replace, StagedFile::Placement::CreateOnly}) {
    auto staged =
        StagedFile::write(folder.url(c.name), "new", placement, StagedFile::Durability::Flushed);
    ASSERT_TRUE(staged) << staged.error().message;
    const std::string temporary(staged->temporary().lastPathComponent());
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_TRUE(temporary.starts_with("." + c.name.substr(0, c.kept) + ".quillmere-")) << temporary;
    EXPECT_TRUE(isStagedFileName(temporary));
    if (placement == StagedFile::Placement::CreateOnly) {
      EXPECT_TRUE(staged->moveIntoPlace().error().code == std::errc::file_exists);
      continue;
    }
    ASSERT_TRUE(staged->moveIntoPlace());
    EXPECT_EQ(folder.read(c.name), "new");
  }
  EXPECT_EQ(folder.names(), (std::set<std::string>{c.name}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, StagedFileNameTest,
    testing::Values(LongNameCase{"LongestKeptWhole", std::string(233, 'A'), 233},
                    LongNameCase{"OneByteMore", std::string(234, 'A'), 233},
                    LongNameCase{"LongestSidecar", std::string(246, 'A') + ".xmp", 233},
                    LongNameCase{"NameLimit", std::string(255, 'A'), 233},
                    // É takes two bytes; the cut never splits one.
                    LongNameCase{"CutBeforeACharacter", repeated("\xC3\x89", 127) + "A", 232},
                    LongNameCase{"CutAfterACharacter", "A" + repeated("\xC3\x89", 127), 233}),
    [](const auto& test) { return std::string(test.param.label); });

// Where a live run claims the folder, only what is old and of our pattern goes.
TEST(StagedFileTest, RemovesOnlyOldLeftoversOfItsOwnPattern) {
  TempFolder folder;
  const char* old = ".A.xmp.quillmere-AAAAAA.tmp";
  const char* fresh = ".B.xmp.quillmere-BBBBBB.tmp";
  const char* foreign = ".A.xmp.other-AAAAAA.tmp";
  for (const char* name : {old, fresh, foreign, "A.xmp"})
    folder.write(name, "x");
  fs::create_directory(folder.path() / ".D.xmp.quillmere-DDDDDD.tmp");
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(3);
  for (const char* name : {old, foreign, "A.xmp", ".D.xmp.quillmere-DDDDDD.tmp"})
    fs::last_write_time(folder.path() / name, longAgo);

  const FolderClaim liveRun(folder.url());
  removeAbandonedStagedFiles(folder.url(), std::chrono::hours(1));
  EXPECT_EQ(folder.names(),
            (std::set<std::string>{fresh, foreign, "A.xmp", ".D.xmp.quillmere-DDDDDD.tmp"}));
}

// A run killed a moment ago leaves fresh temporaries; the next run must not
// wait an hour to clear them, yet must keep its hands off a live run's.
TEST(StagedFileTest, RemovesFreshLeftoversOnlyWhenNoRunClaimsTheFolder) {
  TempFolder folder;
  const char* leftover = ".A.xmp.quillmere-AAAAAA.tmp";
  const auto refill = [&] {
    folder.write(leftover, "x");
    folder.write("A.xmp", "old");
  };

  refill();
  {
    const FolderClaim liveRun(folder.url());
    removeAbandonedStagedFiles(folder.url(), std::chrono::hours(1));
    EXPECT_EQ(folder.names(), (std::set<std::string>{leftover, "A.xmp"}));
  }
  removeAbandonedStagedFiles(folder.url(), std::chrono::hours(1));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"A.xmp"}));

  refill();
  fs::last_write_time(folder.path() / leftover,
                      fs::file_time_type::clock::now() - std::chrono::hours(3));
  const FolderClaim liveRun(folder.url());
  removeAbandonedStagedFiles(folder.url(), std::chrono::hours(1));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"A.xmp"}));
}

} // namespace
} // namespace quillmere
