#pragma once

#include "core/platform/error.h"
#include "core/platform/file_url.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace quillmere {

// Kernel-enforced limits on what a run may touch, through Linux's Landlock.
// A confined thread, and every thread it starts afterwards, can open files
// only where its rules allow; other threads of the process stay as they were.

/// What the running kernel offers for confinement.
struct LandlockSupport {
  /// The newest Landlock ABI version the kernel speaks; 0 when it has none.
  int abi = 0;
  /// The errata fixed in this kernel: bit N-1 set for erratum N.
  std::uint32_t errata = 0;
  /// Why there is no Landlock: ENOSYS when the kernel lacks it, EOPNOTSUPP
  /// when it is built in but turned off at boot; 0 when there is one.
  int missingReason = 0;
};

/// Asks the kernel what it offers; never fails.
[[nodiscard]] LandlockSupport landlockSupport();

/// The places a confined run may use.
struct ConfinementRules {
  /// Read beneath it: files and listings.
  FileURL selectsFolder;
  /// Beneath it: read, create, write, truncate, rename and remove files. No
  /// folder, link or special file may be made there, nor a folder removed.
  FileURL rawFolder;
  /// A file the run may read and write in place (an undo journal). It is made,
  /// empty, when nothing stands there yet, since a rule can only name a file
  /// that exists. Its folder gets no rights: it cannot be replaced by a rename.
  std::optional<FileURL> journalFile;
};

/// How a thread came out of confineCurrentThread.
struct Confinement {
  /// The Landlock ABI whose rights confine the thread; 0 when it is unconfined.
  int landlockAbi = 0;

  [[nodiscard]] bool isConfined() const { return landlockAbi > 0; }

  friend bool operator==(const Confinement&, const Confinement&) = default;
};

/// Confines the calling thread, and the threads it starts afterwards, to
/// \p rules and to reading the few system files a run opens on demand. This
/// cannot be undone: confine a thread made for the run, or the whole process
/// while it has one thread. Where the kernel has no Landlock the thread goes on
/// unconfined, and that is the answer, not an error. Fails, leaving the thread
/// unconfined, when a folder or the journal cannot be opened or the kernel
/// refuses the rules.
[[nodiscard]] std::expected<Confinement, Error> confineCurrentThread(const ConfinementRules& rules);

/// confineCurrentThread with the rights of \p support's ABI: what
/// landlockSupport() answers, or an older ABI, whose fewer rights the kernel
/// still enforces.
[[nodiscard]] std::expected<Confinement, Error>
confineCurrentThread(const ConfinementRules& rules, const LandlockSupport& support);

/// The line `--version` prints: "Confinement: Landlock ABI 7", or
/// "Confinement: none (the kernel has no Landlock)" or "Confinement: none
/// (Landlock is turned off in the kernel)".
[[nodiscard]] std::string confinementDescription(const LandlockSupport& support);

/// confinementDescription of this kernel.
[[nodiscard]] std::string confinementDescription();

} // namespace quillmere
