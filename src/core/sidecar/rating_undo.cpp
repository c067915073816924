#include "core/sidecar/rating_undo.h"

#include "core/platform/file_system.h"
#include "core/platform/journal_file.h"
#include "core/platform/replaced_files.h"
#include "core/platform/staged_file.h"
#include "core/sidecar/sidecar_error.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/write_ratings.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>

namespace quillmere {

namespace {

constexpr std::size_t kListedFailures = 5;
// As a run judges leftovers in a folder that another process claims.
constexpr std::chrono::hours kStaleAge{1};

// Only the names the run itself writes, beside a RAW file that is there: a
// journal can never steer the undo to any other file.
bool isSidecarOfExistingRawFile(const SidecarChange& change) {
  const auto folder = isFolder(change.rawFile);
  if (!folder || *folder)
    return false;
  for (const SidecarTarget& target : sidecarTargets(change.rawFile)) {
    if (target.sidecar != change.sidecar)
      continue;
    // The run only ever creates NAME.xmp.
    return change.oldBytes || target.createdWhenMissing;
  }
  return false;
}

struct PendingRestore {
  const SidecarChange* change = nullptr;
  StagedFile staged;
};

class UndoBatch {
public:
  explicit UndoBatch(RatingUndoResult& result) : m_result(result) {}

  [[nodiscard]] bool touches(const SidecarChange& change) const {
    return m_paths.contains(change.sidecar.path()) ||
           m_paths.contains(resolvingSymlinks(change.sidecar).path());
  }

  void add(const SidecarChange& change) {
    if (!isSidecarOfExistingRawFile(change)) {
      fail(change, Error(SidecarErrc::notARawFileSidecar));
      return;
    }
    // Every folder the run wrote to, whether or not anything there needs undoing.
    clean(change.sidecar.deletingLastPathComponent());
    clean(resolvingSymlinks(change.sidecar).deletingLastPathComponent());
    const auto current = readFile(change.sidecar);
    if (!current) {
      // A created sidecar that is gone already needs nothing more.
      if (!(current.error().code == std::errc::no_such_file_or_directory && !change.oldBytes))
        ++m_result.changedSince;
      return;
    }
    if (*current != change.newBytes) {
      if (!change.oldBytes || *current != *change.oldBytes)
        ++m_result.changedSince;
      return;
    }
    m_paths.insert(change.sidecar.path());
    m_paths.insert(resolvingSymlinks(change.sidecar).path());
    if (!change.oldBytes) {
      // Removing a link would leave the file the run wrote where it is.
      if (resolvingSymlinks(change.sidecar) != change.sidecar) {
        ++m_result.changedSince;
        return;
      }
      claim(change.sidecar.deletingLastPathComponent());
      m_removals.push_back(&change);
      return;
    }
    claim(resolvingSymlinks(change.sidecar).deletingLastPathComponent());
    auto staged = StagedFile::write(change.sidecar, *change.oldBytes, StagedFile::Placement::Replace,
                                    StagedFile::Durability::Deferred);
    if (!staged) {
      fail(change, staged.error());
      return;
    }
    m_restores.push_back(PendingRestore{&change, std::move(*staged)});
  }

  // Every temporary is made durable before the first rename, then the
  // folders are flushed once each.
  void commit() {
    std::vector<FileURL> folders;
    for (const PendingRestore& restore : m_restores)
      folders.push_back(restore.staged.target().deletingLastPathComponent());
    const std::vector<bool> durable = syncFileSystems(folders);
    std::set<std::string> renamedIn; // and removed from
    for (std::size_t i = 0; i < m_restores.size(); ++i) {
      PendingRestore& restore = m_restores[i];
      if (!durable[i]) {
        if (auto flushed = restore.staged.flush(); !flushed) {
          fail(*restore.change, flushed.error());
          continue;
        }
      }
      m_replaced.hold(restore.staged.target());
      if (auto moved = restore.staged.moveIntoPlace(); !moved) {
        fail(*restore.change, moved.error());
        continue;
      }
      renamedIn.insert(restore.staged.target().deletingLastPathComponent().path());
      ++m_result.restored;
    }
    for (const SidecarChange* change : m_removals) {
      m_replaced.hold(change->sidecar);
      if (auto removed = removeFile(change->sidecar); !removed) {
        fail(*change, removed.error());
        continue;
      }
      renamedIn.insert(change->sidecar.deletingLastPathComponent().path());
      ++m_result.removed;
    }
    for (const auto& folder : renamedIn)
      syncFolder(*FileURL::fromPath(folder));
    // Freeing the old files' blocks (which may wait for the disk) goes on
    // while the next batch is prepared, as in a run.
    m_replaced.release();
    m_restores.clear();
    m_removals.clear();
    m_paths.clear();
    m_claims.clear();
  }

  [[nodiscard]] std::size_t size() const { return m_restores.size() + m_removals.size(); }

private:
  void fail(const SidecarChange& change, Error error) {
    m_result.failures.push_back(RatingFailure{change.rawFile, change.sidecar, std::move(error)});
  }

  // Leftovers of an interrupted run or undo go, as a run clears them, so
  // that the folder is left as it was before the run. Only before this undo
  // stages anything there: its own temporaries stand under its claim.
  void clean(const FileURL& folder) {
    if (m_cleaned.insert(folder.path()).second && !m_claims.contains(folder.path()))
      removeAbandonedStagedFiles(folder, kStaleAge);
  }

  // Keeps runs in other processes from taking our temporaries for leftovers.
  void claim(const FileURL& folder) {
    clean(folder);
    if (!m_claims.contains(folder.path()))
      m_claims.emplace(folder.path(), FolderClaim(folder));
  }

  RatingUndoResult& m_result;
  std::vector<PendingRestore> m_restores;
  std::vector<const SidecarChange*> m_removals;
  std::set<std::string> m_paths;
  std::map<std::string, FolderClaim> m_claims;
  std::set<std::string> m_cleaned;
  ReplacedFiles m_replaced;
};

} // namespace

RatingUndoResult undoRatingChanges(std::span<const SidecarChange> changes,
                                   const RatingUndoControl& control) {
  RatingUndoResult result;
  UndoBatch batch(result);
  std::size_t done = 0;
  const auto commit = [&] {
    batch.commit();
    if (control.onProgress)
      control.onProgress(done, changes.size());
  };
  // Last first: a sidecar changed twice gets back what it held before both.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    if (control.stop.stop_requested())
      break;
    if (batch.touches(*it))
      commit();
    batch.add(*it);
    ++done;
    if (batch.size() >= kRatingBatchSize)
      commit();
  }
  commit();
  result.notUndone = static_cast<std::int64_t>(changes.size() - done);
  return result;
}

std::string ratingUndoSummary(const RatingUndoResult& result) {
  std::string summary = std::to_string(result.restored) + " restored. " +
                        std::to_string(result.removed) + " created by the run removed.";
  if (result.changedSince > 0)
    summary += '\n' + std::to_string(result.changedSince) + " not undone: changed since the run.";
  if (!result.failures.empty()) {
    summary += '\n' + std::to_string(result.failures.size()) + " failed.";
    const auto listed = std::min(result.failures.size(), kListedFailures);
    for (std::size_t i = 0; i < listed; ++i)
      summary += '\n' + failureLine(result.failures[i]);
  }
  if (result.notUndone > 0)
    summary += '\n' + std::to_string(result.notUndone) + " not undone: the undo was stopped.";
  return summary;
}

} // namespace quillmere
