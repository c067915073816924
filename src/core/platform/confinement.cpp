#include "core/platform/confinement.h"

#include "core/platform/file_descriptor.h"
#include "core/platform/file_error.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <linux/landlock.h>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quillmere {

namespace {

// Debian 12's kernel headers stop at ABI 2; the numbers below are the kernel's
// stable interface, so newer kernels are used fully whatever headers built us.
constexpr std::uint32_t kVersionQuery = 1U << 0;
constexpr std::uint32_t kErrataQuery = 1U << 1;

constexpr std::uint64_t kWriteFile = 1ULL << 1;
constexpr std::uint64_t kReadFile = 1ULL << 2;
constexpr std::uint64_t kReadDir = 1ULL << 3;
constexpr std::uint64_t kRemoveFile = 1ULL << 5;
constexpr std::uint64_t kMakeReg = 1ULL << 8;
constexpr std::uint64_t kLastOfAbi1 = 1ULL << 12;
constexpr std::uint64_t kRefer = 1ULL << 13;    // ABI 2
constexpr std::uint64_t kTruncate = 1ULL << 14; // ABI 3
constexpr std::uint64_t kIoctlDev = 1ULL << 15; // ABI 5

constexpr std::uint64_t kBindTcp = 1ULL << 0;    // ABI 4
constexpr std::uint64_t kConnectTcp = 1ULL << 1; // ABI 4

constexpr std::uint64_t kScopeAbstractUnixSocket = 1ULL << 0; // ABI 6
constexpr std::uint64_t kScopeSignal = 1ULL << 1;             // ABI 6

// Before this fix a thread confined with signal scoping could not signal the
// other threads of its own process, which the window's worker must not lose.
constexpr std::uint32_t kErratumSignalsBetweenThreads = 1U << 1;

constexpr std::uint64_t kRead = kReadFile | kReadDir;
constexpr std::uint64_t kChangeFiles = kWriteFile | kMakeReg | kRemoveFile | kRefer | kTruncate;

// The kernel takes the size it is given, so an older kernel sees only the
// fields it knows.
struct RulesetAttributes {
  std::uint64_t handledAccessFs = 0;
  std::uint64_t handledAccessNet = 0;
  std::uint64_t scoped = 0;
};

std::size_t attributeSize(int abi) {
  if (abi < 4)
    return offsetof(RulesetAttributes, handledAccessNet);
  if (abi < 6)
    return offsetof(RulesetAttributes, scoped);
  return sizeof(RulesetAttributes);
}

// Everything the ABI can deny is denied unless a rule allows it: the base of
// ABI 1-3 and what later ABIs add.
RulesetAttributes handledRights(const LandlockSupport& support) {
  RulesetAttributes handled;
  handled.handledAccessFs = (kLastOfAbi1 << 1) - 1;
  if (support.abi >= 2)
    handled.handledAccessFs |= kRefer;
  if (support.abi >= 3)
    handled.handledAccessFs |= kTruncate;
  if (support.abi >= 4)
    handled.handledAccessNet = kBindTcp | kConnectTcp;
  if (support.abi >= 5)
    handled.handledAccessFs |= kIoctlDev;
  if (support.abi >= 6)
    handled.scoped = kScopeAbstractUnixSocket;
  if (support.abi >= 6 && (support.errata & kErratumSignalsBetweenThreads) != 0)
    handled.scoped |= kScopeSignal;
  return handled;
}

// Files a run opens on demand, outside the folders it was given. Read only,
// system data, and only where they exist:
// - the processor count std::thread::hardware_concurrency reads (glibc's
//   get_nprocs) to size the rating run's threads;
// - the message catalogues strerror loads on its first use in the window's
//   language, so that failure lines read as they do unconfined.
constexpr std::array kSystemFilesRead{
    std::string_view{"/sys/devices/system/cpu"},
    std::string_view{"/usr/share/locale"},
};

// The process's own entries in /proc, read only: the sanitizers' leak check
// lists the threads there at exit and fails without them. A rule names an
// inode, and /proc makes a new one for a folder whose entry it has let go, so
// the folder stays open for the life of the process.
int processFolder() {
  static const int fd = ::open("/proc/self", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

Error confinementError(int errorNumber, std::string_view what) {
  std::string message = "The run could not be confined to the chosen folders (";
  message += what;
  message += "): ";
  message += std::generic_category().message(errorNumber);
  message += ".";
  return Error(std::error_code(errorNumber, std::generic_category()), std::move(message));
}

std::expected<FileDescriptor, Error> openFolderForRule(const FileURL& folder) {
  FileDescriptor fd(::open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!fd.isOpen())
    return std::unexpected(posixError(errno));
  return fd;
}

// A rule can only name an inode, so a journal that does not exist yet is made
// now. Opening for writing without blocking turns away a named pipe.
std::expected<FileDescriptor, Error> openJournalForRule(const FileURL& journal) {
  FileDescriptor fd(
      ::open(journal.path().c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (!fd.isOpen())
    return std::unexpected(posixError(errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0)
    return std::unexpected(posixError(errno));
  if (!S_ISREG(status.st_mode))
    return std::unexpected(posixError(EINVAL));
  return fd;
}

std::expected<void, Error> addRule(int ruleset, int target, std::uint64_t rights,
                                   std::uint64_t handled) {
  landlock_path_beneath_attr rule{};
  rule.allowed_access = rights & handled;
  rule.parent_fd = target;
  if (::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0)
    return std::unexpected(confinementError(errno, "landlock_add_rule"));
  return {};
}

std::expected<void, Error> addSystemRules(int ruleset, std::uint64_t handled) {
  for (const std::string_view path : kSystemFilesRead) {
    const FileDescriptor fd(::open(std::string(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
      continue;
    if (auto added = addRule(ruleset, fd.get(), kRead, handled); !added)
      return added;
  }
  if (processFolder() >= 0)
    return addRule(ruleset, processFolder(), kRead, handled);
  return {};
}

} // namespace

LandlockSupport landlockSupport() {
  const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kVersionQuery);
  if (abi < 0)
    return LandlockSupport{.abi = 0, .errata = 0, .missingReason = errno};
  // Kernels before the errata query answer EINVAL: none of the fixes is known there.
  const long errata = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kErrataQuery);
  return LandlockSupport{.abi = static_cast<int>(abi),
                         .errata = errata < 0 ? 0U : static_cast<std::uint32_t>(errata),
                         .missingReason = 0};
}

std::expected<Confinement, Error> confineCurrentThread(const ConfinementRules& rules) {
  return confineCurrentThread(rules, landlockSupport());
}

std::expected<Confinement, Error> confineCurrentThread(const ConfinementRules& rules,
                                                       const LandlockSupport& support) {
  if (support.abi <= 0)
    return Confinement{};

  // Everything is opened before the ruleset exists, so that a folder that is
  // missing fails with its own reason.
  auto selects = openFolderForRule(rules.selectsFolder);
  if (!selects)
    return std::unexpected(selects.error());
  auto raw = openFolderForRule(rules.rawFolder);
  if (!raw)
    return std::unexpected(raw.error());
  std::optional<FileDescriptor> journal;
  if (rules.journalFile) {
    auto opened = openJournalForRule(*rules.journalFile);
    if (!opened)
      return std::unexpected(opened.error());
    journal = std::move(*opened);
  }

  const RulesetAttributes handled = handledRights(support);
  const FileDescriptor ruleset(static_cast<int>(
      ::syscall(SYS_landlock_create_ruleset, &handled, attributeSize(support.abi), 0U)));
  if (!ruleset.isOpen())
    return std::unexpected(confinementError(errno, "landlock_create_ruleset"));

  const std::uint64_t fs = handled.handledAccessFs;
  if (auto added = addRule(ruleset.get(), selects->get(), kRead, fs); !added)
    return std::unexpected(added.error());
  if (auto added = addRule(ruleset.get(), raw->get(), kRead | kChangeFiles, fs); !added)
    return std::unexpected(added.error());
  if (journal) {
    // Rights on a file are file rights only: no entry can be made beside it.
    const std::uint64_t journalRights = kReadFile | kWriteFile | kTruncate;
    if (auto added = addRule(ruleset.get(), journal->get(), journalRights, fs); !added)
      return std::unexpected(added.error());
  }
  if (auto added = addSystemRules(ruleset.get(), fs); !added)
    return std::unexpected(added.error());

  // Without this only a privileged caller could restrict itself; it also
  // keeps a confined thread from gaining rights through a set-user-ID program.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return std::unexpected(confinementError(errno, "PR_SET_NO_NEW_PRIVS"));
  if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0U) != 0)
    return std::unexpected(confinementError(errno, "landlock_restrict_self"));
  return Confinement{.landlockAbi = support.abi};
}

std::string confinementDescription(const LandlockSupport& support) {
  if (support.abi > 0)
    return "Confinement: Landlock ABI " + std::to_string(support.abi);
  if (support.missingReason == EOPNOTSUPP)
    return "Confinement: none (Landlock is turned off in the kernel)";
  return "Confinement: none (the kernel has no Landlock)";
}

std::string confinementDescription() {
  return confinementDescription(landlockSupport());
}

} // namespace quillmere
