#include "core/sidecar/batch_commit.h"

#include "core/platform/file_error.h"
#include "core/platform/file_system.h"
#include "core/platform/parallel_work.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace quillmere {

namespace {

// A live run keeps its temporaries for seconds; anything this old was left by
// a run that was interrupted, even in a folder that another run claims.
constexpr std::chrono::hours kStaleAge{1};

StagedFile::Placement placementOf(SidecarWrite::Kind kind) {
  return kind == SidecarWrite::Kind::Create ? StagedFile::Placement::CreateOnly
                                            : StagedFile::Placement::Replace;
}

// Where a sidecar's temporary goes: beside the file that a replacement reaches
// through links, as StagedFile places it.
FileURL stagingFolder(const SidecarWrite& write) {
  const FileURL target = write.kind == SidecarWrite::Kind::Create ? write.sidecar
                         : write.place                            ? *write.place
                                       : resolvingSymlinks(write.sidecar);
  return target.deletingLastPathComponent();
}

bool isWrite(const BatchEntry& entry) {
  return entry.decision && *entry.decision && entry.decision->value();
}

bool isAlreadyThere(const Error& error) {
  return error.code == std::errc::file_exists;
}

} // namespace

void BatchCommit::commit(std::span<BatchEntry> entries) {
  std::size_t roundSize = entries.size();
  for (std::size_t next = 0; next < entries.size();)
    next = commitRound(entries, next, roundSize);
  m_claims.clear();
}

// A batch holds every temporary and every replaced file until its renames
// are done, where one call after another would have freed each replaced
// file before writing the next. So when the file system runs out of space,
// what is staged before the file that found no room is committed, the
// replaced files are let go, and the remaining files go on in rounds of half
// as many, down to one at a time: a file fails for want of space only when
// nothing is held that one call after another would not hold. The files of a
// round are staged at once, so those after the one that found no room are
// taken back and staged again later. Answers the entry to start the next
// round at.
std::size_t BatchCommit::commitRound(std::span<BatchEntry> entries, std::size_t first,
                                     std::size_t& roundSize) {
  std::size_t end = first;
  std::vector<BatchEntry*> writes;
  for (; end < entries.size() && writes.size() < roundSize; ++end) {
    if (!isWrite(entries[end]))
      continue;
    entries[end].flushed = prepareFolder(stagingFolder(*entries[end].decision->value()));
    writes.push_back(&entries[end]);
  }
  std::vector<char> roomLeft(writes.size(), 1);
  forEachInParallel(writes.size(), m_threads,
                    [&](std::size_t i) { roomLeft[i] = stage(*writes[i]) ? 1 : 0; });

  // The first write, in list order, that found no room.
  std::size_t full = writes.size();
  for (std::size_t i = 0; i < writes.size() && full == writes.size(); ++i)
    if (roomLeft[i] == 0)
      full = i;
  std::size_t next = end;
  bool laterHeldSpace = false;
  if (full < writes.size()) {
    next = static_cast<std::size_t>(writes[full] - entries.data());
    for (std::size_t i = full + 1; i < writes.size(); ++i) {
      laterHeldSpace = laterHeldSpace || writes[i]->staged.has_value();
      writes[i]->staged.reset();
      writes[i]->result = true;
    }
  }
  std::size_t staged = 0;
  for (std::size_t i = first; i < next; ++i) {
    BatchEntry& entry = entries[i];
    if (entry.decision && !*entry.decision)
      entry.result = std::unexpected(entry.decision->error());
    else if (entry.decision && !entry.decision->value())
      entry.result = false;
    entry.decision.reset();
    if (entry.staged)
      ++staged;
  }
  if (staged > 0)
    finishRound(entries.subspan(first, next - first));
  if (full == writes.size())
    return next;
  if (staged > 0 || laterHeldSpace) {
    roundSize = std::max<std::size_t>(staged / 2, 1);
  } else if (!m_releasing) {
    // The failure stands: it is the one a call made now would meet.
    entries[next].decision.reset();
    return next + 1;
  }
  m_replaced.wait();
  m_releasing = false;
  return next;
}

void BatchCommit::finishRound(std::span<BatchEntry> round) {
  flushStaged(round);
  if (!recordRound(round))
    return;
  std::vector<BatchEntry*> staged;
  for (BatchEntry& entry : round)
    if (entry.staged)
      staged.push_back(&entry);
  forEachInParallel(staged.size(), m_threads, [&](std::size_t i) { moveIntoPlace(*staged[i]); });
  std::set<std::string> folders;
  for (BatchEntry* entry : staged)
    if (!entry->renamedIn.empty())
      folders.insert(std::exchange(entry->renamedIn, {}));
  for (const auto& folder : folders)
    syncFolder(*FileURL::fromPath(folder));
  // The old files are freed while the next batch is prepared.
  m_replaced.release();
  m_releasing = true;
}

// Nothing is renamed that the record could not undo: when the record fails,
// every sidecar of the round fails with its error and stays as it was.
bool BatchCommit::recordRound(std::span<BatchEntry> round) {
  if (m_recording == nullptr || !m_recording->record)
    return true;
  std::vector<SidecarChange> changes;
  for (const BatchEntry& entry : round)
    if (entry.staged)
      changes.push_back(SidecarChange{.rawFile = m_recording->rawFiles[entry.index],
                                      .sidecar = entry.target.sidecar,
                                      .oldBytes = entry.oldBytes,
                                      .newBytes = entry.newBytes});
  if (changes.empty())
    return true;
  const auto recorded = m_recording->record(changes);
  for (BatchEntry& entry : round) {
    entry.oldBytes.reset();
    entry.newBytes.clear();
    if (!recorded && entry.staged) {
      entry.result = std::unexpected(recorded.error());
      entry.staged.reset();
    }
  }
  return recorded.has_value();
}

// False when the file system has no room for the entry's temporary. The
// decision stays with the entry, to be staged again should the round take
// the entry back. Any thread.
bool BatchCommit::stage(BatchEntry& entry) {
  const SidecarWrite& write = entry.decision->value().value();
  // Where a flush of the file system would not reach the file, it is flushed
  // now, while open and on this thread, rather than opened again later.
  auto staged = StagedFile::write(write.sidecar, write.bytes, placementOf(write.kind),
                                  entry.flushed ? StagedFile::Durability::Flushed
                                                : StagedFile::Durability::Deferred,
                                  write.place, write.replaced);
  if (!staged) {
    entry.result = std::unexpected(staged.error());
    return !isOutOfSpace(staged.error());
  }
  entry.result = true;
  entry.kind = write.kind;
  entry.replaced = write.replaced;
  entry.staged = std::move(*staged);
  if (m_recording != nullptr)
    entry.newBytes = write.bytes;
  return true;
}

// One flush per file system instead of one per file; where that fails, each
// file is flushed on its own so that each answers for itself.
void BatchCommit::flushStaged(std::span<BatchEntry> round) const {
  std::vector<BatchEntry*> staged;
  std::vector<FileURL> folders;
  for (BatchEntry& entry : round) {
    if (!entry.staged || entry.flushed)
      continue;
    staged.push_back(&entry);
    folders.push_back(entry.staged->target().deletingLastPathComponent());
  }
  const std::vector<bool> durable = syncFileSystems(folders);
  forEachInParallel(staged.size(), m_threads, [&](std::size_t i) {
    if (durable[i])
      return;
    BatchEntry& entry = *staged[i];
    if (auto flushed = entry.staged->flush(); !flushed) {
      entry.result = std::unexpected(flushed.error());
      entry.staged.reset();
    }
  });
}

// Any thread: each entry is a sidecar of its own.
void BatchCommit::moveIntoPlace(BatchEntry& entry) {
  if (entry.kind == SidecarWrite::Kind::Replace) {
    // The last look before the rename: a batch may have read this sidecar
    // seconds ago, and another program's save since then must not be
    // written over with bytes made from the older one.
    const auto now = m_replaced.hold(entry.staged->target());
    if (!now || !entry.replaced || *now != *entry.replaced) {
      entry.staged.reset();
      // A recorded run leaves the other program's save as it is: a write
      // decided now would reach no record, and undo could not take it back.
      entry.result = m_recording != nullptr
                         ? SidecarResult(std::unexpected(
                               changedSinceReadError(entry.target.sidecar.lastPathComponent())))
                         : writeSpelledSidecarRating(entry.rating, entry.target, m_rawFolder);
      return;
    }
  }
  const auto moved = entry.staged->moveIntoPlace();
  const FileURL folder = entry.staged->target().deletingLastPathComponent();
  entry.staged.reset();
  if (moved) {
    entry.renamedIn = folder.path();
    return;
  }
  entry.result = std::unexpected(moved.error());
  // Something took the new sidecar's place since it was prepared (another
  // name for the same file, or another program): decide afresh, as a call
  // made now would.
  // A recorded run leaves it: that write would reach no record.
  if (entry.kind == SidecarWrite::Kind::Create && isAlreadyThere(entry.result.error()) &&
      m_recording == nullptr)
    entry.result = writeSidecarRating(entry.rating, entry.target, m_rawFolder);
}

// Leftovers of interrupted runs go before this run puts its first
// temporary there; the claim then keeps other runs from taking ours for
// leftovers until the batch is committed. Answers whether the folder's
// temporaries are to be flushed one by one.
bool BatchCommit::prepareFolder(const FileURL& folder) {
  const auto [known, first] = m_stagedFolders.try_emplace(folder.path(), false);
  if (first) {
    known->second = flushesFileByFile(folder);
    removeAbandonedStagedFiles(folder, kStaleAge);
  }
  if (!m_claims.contains(folder.path()))
    m_claims.emplace(folder.path(), FolderClaim(folder));
  return known->second;
}

} // namespace quillmere
