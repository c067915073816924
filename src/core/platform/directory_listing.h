#pragma once

#include "core/platform/error.h"
#include "core/platform/walk_control.h"

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace quillmere {

// Folder listing on names only: entry types come from the directory entries
// themselves (a stat happens only where the file system leaves the type
// unknown), and no entry is opened except the folders that are walked.
//
// Hidden entries (a name beginning with a period) are never reported and
// hidden folders never entered. Linux has no package folders.

/// A non-owning view of a name while a listing runs; copy what must outlive the callback.
using NameVisitor = std::function<void(std::string_view name)>;

/// \p folderPath ends in "/" (it is "/" for the root) so that folderPath + name
/// is the entry's absolute path. Both views are valid only during the call.
using TreeEntryVisitor = std::function<void(std::string_view folderPath, std::string_view name)>;

/// Reports the names directly inside \p folderPath, files and folders alike.
/// Fails with the system's error (its errno in std::generic_category) when
/// the folder cannot be opened or read.
[[nodiscard]] std::expected<void, Error> listFolder(const std::string& folderPath,
                                                    const NameVisitor& visit);

/// Reports every entry at every depth below \p rootPath, on the calling thread.
/// Symbolic links are reported by name and never followed, so loops cannot
/// happen; folders that cannot be read and entries that vanish are passed
/// over. A root that cannot be opened yields no entries.
void walkTree(const std::string& rootPath, const TreeEntryVisitor& visit);

/// walkTree that can be stopped and tells how far it has come (see WalkControl):
/// Stopped when \p control asked it to stop before it had read everything.
/// The folders counted in the progress are those read to their end; a root
/// that cannot be opened is a finished walk of nothing.
[[nodiscard]] WalkOutcome walkTree(const std::string& rootPath, const TreeEntryVisitor& visit,
                                   const WalkControl& control);

/// walkTree on visitors.size() threads at once, which read different folders
/// at the same time. visitors[i] is only ever called on one thread, and gets
/// the entries of each folder it is given in a row; which visitor is given
/// which folder, and in which order, changes from walk to walk. \p control
/// works as for walkTree, whichever thread reads.
WalkOutcome walkTreeInParallel(const std::string& rootPath,
                               std::span<const TreeEntryVisitor> visitors,
                               const WalkControl& control = {});

/// The most threads a walk uses.
inline constexpr unsigned kMaxWalkThreads = 64;

/// The number of threads a walk of a library uses: QUILLMERE_WALK_THREADS when
/// it holds a whole number from 1 to kMaxWalkThreads, otherwise the default.
[[nodiscard]] unsigned walkThreadCount();

} // namespace quillmere
