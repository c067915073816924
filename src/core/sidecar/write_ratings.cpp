#include "core/sidecar/write_ratings.h"

#include "core/platform/file_system.h"
#include "core/platform/replaced_files.h"
#include "core/platform/staged_file.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_write.h"
#include "core/sidecar/write_rating.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmere {

namespace {

// A live run keeps its temporaries for seconds; anything this old was left by
// a run that was interrupted, even in a folder that another run claims.
constexpr std::chrono::hours kStaleAge{1};
// Sidecars are held in memory from their reading until their batch is
// committed; a batch of large ones is committed early.
constexpr std::size_t kMostHeldBytes = std::size_t{64} << 20U;
constexpr std::size_t kMostDecidingThreads = 4;

// Each folder claimed holds a descriptor until the batch is committed; a batch
// spread over many folders is committed early so that the temporaries, and
// the rest of the process, never run out of them.
constexpr std::size_t kMaxClaimedFolders = 64;

StagedFile::Placement placementOf(SidecarWrite::Kind kind) {
  return kind == SidecarWrite::Kind::Create ? StagedFile::Placement::CreateOnly
                                            : StagedFile::Placement::Replace;
}

// Where a sidecar's temporary goes: beside the file that a replacement reaches
// through links, as StagedFile places it.
FileURL stagingFolder(const SidecarWrite& write) {
  const FileURL target =
      write.kind == SidecarWrite::Kind::Create ? write.sidecar : resolvingSymlinks(write.sidecar);
  return target.deletingLastPathComponent();
}

// The answer for one sidecar; a RAW file's answer folds those of its sidecars.
using SidecarResult = std::expected<bool, SidecarError>;

bool isAlreadyThere(const SidecarError& error) {
  return error.code == std::errc::file_exists;
}

bool isOutOfSpace(const Error& error) {
  return error.code == std::errc::no_space_on_device ||
         error.code == std::error_code(EDQUOT, std::generic_category());
}

// Sidecars prepared but not yet in place. The file system only shows their old
// state, so a file that touches one of them waits until the batch is committed:
// then every file is prepared from what the calls before it left, exactly as
// one call after another would see it.
class RatingBatch {
public:
  RatingBatch(std::int64_t rating, const RatingResultHandler& onResult)
      : m_rating(rating), m_onResult(onResult) {}

  [[nodiscard]] bool isFull(std::size_t batchSize) const {
    return m_sidecarCount >= batchSize || m_heldBytes >= kMostHeldBytes ||
           m_folders.size() >= kMaxClaimedFolders;
  }

  [[nodiscard]] bool touchesPending(const FileURL& sidecar) const {
    if (m_pendingPaths.empty())
      return false;
    if (m_pendingPaths.contains(sidecar.path()))
      return true;
    if (const auto identity = fileIdentity(sidecar); identity && m_pendingFiles.contains(*identity))
      return true;
    // A link to nowhere may lead to a sidecar this batch is about to create.
    return isDanglingLink(sidecar);
  }

  // Sidecars are read in list order and decided and staged at commit: the
  // next one's check for a pending sidecar needs no more than the reading.
  // \p closesRawFile marks the last sidecar of the RAW file at \p index.
  void add(std::size_t index, const SidecarTarget& target, bool closesRawFile) {
    Entry entry{index,        target,       closesRawFile, true,
                std::nullopt, std::nullopt, std::nullopt,  SidecarWrite::Kind::Create};
    auto read = readSidecar(m_rating, target);
    if (!read) {
      entry.result = std::unexpected(read.error());
      ++m_sidecarCount;
    } else if (read->staysMissing()) {
      entry.result = false;
    } else {
      ++m_sidecarCount;
      markPending(*read);
      m_heldBytes += read->document.size();
      entry.read = std::move(*read);
    }
    m_entries.push_back(std::move(entry));
  }

  void commit() {
    decideAll();
    std::size_t roundSize = m_entries.size();
    for (std::size_t next = 0; next < m_entries.size();)
      next = commitRound(next, roundSize);
    for (const Entry& entry : m_entries)
      report(entry);
    m_entries.clear();
    m_sidecarCount = 0;
    m_heldBytes = 0;
    m_pendingPaths.clear();
    m_pendingFiles.clear();
    m_folders.clear();
    m_claims.clear();
  }

private:
  using Decision = std::expected<std::optional<SidecarWrite>, SidecarError>;

  struct Entry {
    std::size_t index;
    SidecarTarget target;
    bool closesRawFile;
    SidecarResult result;
    std::optional<SidecarRead> read;
    std::optional<Decision> decision;
    std::optional<StagedFile> staged;
    SidecarWrite::Kind kind;
  };

  // A RAW file's answer is complete with its last sidecar, which may be
  // committed a batch later than the first.
  void report(const Entry& entry) {
    m_outcome.add(entry.target.sidecar, entry.result);
    if (!entry.closesRawFile)
      return;
    m_onResult(entry.index, m_outcome.result());
    m_outcome = RatingOutcome{};
  }

  // Marked when read, before it is known whether the file will be written: a
  // later file that touches one that is not written then waits for a commit,
  // which changes no result.
  // The folders are those the batch may claim when it stages at commit.
  void markPending(const SidecarRead& read) {
    m_pendingPaths.insert(read.sidecar.path());
    m_folders.insert(read.sidecar.deletingLastPathComponent().path());
    if (!read.existing)
      return;
    const FileURL target = resolvingSymlinks(read.sidecar);
    m_pendingPaths.insert(target.path());
    m_folders.insert(target.deletingLastPathComponent().path());
    m_pendingFiles.insert(*read.existing);
  }

  // Deciding touches no file, so the files of a batch are decided on several
  // threads; staging and everything after it stays in list order.
  void decideAll() {
    std::vector<Entry*> undecided;
    for (Entry& entry : m_entries)
      if (entry.read)
        undecided.push_back(&entry);
    if (undecided.empty())
      return;
    const std::span<Entry*> all(undecided);
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1,
                                                        std::min(kMostDecidingThreads, all.size()));
    const std::size_t share = (all.size() + threads - 1) / threads;
    std::vector<std::jthread> helpers;
    for (std::size_t start = share; start < all.size(); start += share) {
      const auto part = all.subspan(start, std::min(share, all.size() - start));
      try {
        helpers.emplace_back([this, part] { decide(part); });
      } catch (const std::system_error&) {
        decide(part);
      }
    }
    decide(all.first(std::min(share, all.size())));
  }

  void decide(std::span<Entry* const> entries) const {
    for (Entry* entry : entries) {
      entry->decision = decideSidecarWrite(m_rating, std::move(*entry->read));
      entry->read.reset();
    }
  }

  // A batch holds every temporary and every replaced file until its renames
  // are done, where one call after another would have freed each replaced
  // file before writing the next. So when the file system runs out of space,
  // what is staged is committed, the replaced files are let go, and the
  // remaining files go on in rounds of half as many, down to one at a time: a
  // file fails for want of space only when nothing is held that one call
  // after another would not hold. Answers the entry to start the next round at.
  std::size_t commitRound(std::size_t first, std::size_t& roundSize) {
    std::size_t staged = 0;
    std::size_t next = first;
    bool outOfSpace = false;
    for (; next < m_entries.size() && staged < roundSize; ++next) {
      if (!stageDecided(m_entries[next])) {
        outOfSpace = true;
        break;
      }
      if (m_entries[next].staged)
        ++staged;
    }
    if (staged > 0)
      finishRound(std::span(m_entries).subspan(first, next - first));
    if (!outOfSpace)
      return next;
    if (staged > 0) {
      roundSize = std::max<std::size_t>(staged / 2, 1);
    } else if (!m_releasing) {
      // The failure stands: it is the one a call made now would meet.
      m_entries[next].decision.reset();
      return next + 1;
    }
    m_replaced.wait();
    m_releasing = false;
    return next;
  }

  void finishRound(std::span<Entry> round) {
    flushStaged(round);
    std::set<std::string> folders;
    for (Entry& entry : round)
      moveIntoPlace(entry, folders);
    for (const auto& folder : folders)
      syncFolder(*FileURL::fromPath(folder));
    // The old files are freed while the next batch is prepared.
    m_replaced.release();
    m_releasing = true;
  }

  // False when the file system has no room for the entry's temporary: its
  // decision is then kept, to be staged again once the files before it are
  // in place.
  bool stageDecided(Entry& entry) {
    if (!entry.decision)
      return true;
    Decision& decision = *entry.decision;
    if (!decision)
      entry.result = std::unexpected(decision.error());
    else if (!*decision)
      entry.result = false;
    else if (!stage(entry, **decision))
      return false;
    entry.decision.reset();
    return true;
  }

  bool stage(Entry& entry, const SidecarWrite& write) {
    prepareFolder(stagingFolder(write));
    auto staged = StagedFile::write(write.sidecar, write.bytes, placementOf(write.kind),
                                    StagedFile::Durability::Deferred);
    if (!staged) {
      entry.result = std::unexpected(staged.error());
      return !isOutOfSpace(staged.error());
    }
    entry.result = true;
    m_pendingPaths.insert(write.sidecar.path());
    m_pendingPaths.insert(staged->target().path());
    if (write.replaced)
      m_pendingFiles.insert(*write.replaced);
    entry.kind = write.kind;
    entry.staged = std::move(*staged);
    return true;
  }

  // One flush per file system instead of one per file; where that fails, each
  // file is flushed on its own so that each answers for itself.
  void flushStaged(std::span<Entry> round) {
    std::map<std::string, std::optional<dev_t>> deviceOfFolder;
    std::map<dev_t, std::string> folderOfDevice;
    for (const Entry& entry : round) {
      if (!entry.staged)
        continue;
      auto folder = entry.staged->target().deletingLastPathComponent();
      auto [known, added] = deviceOfFolder.try_emplace(folder.path());
      if (!added)
        continue;
      if (const auto identity = fileIdentity(folder)) {
        known->second = identity->device;
        folderOfDevice.try_emplace(identity->device, folder.path());
      }
    }
    std::set<dev_t> synced;
    for (const auto& [device, folder] : folderOfDevice)
      if (syncFileSystem(*FileURL::fromPath(folder)))
        synced.insert(device);

    for (Entry& entry : round) {
      if (!entry.staged)
        continue;
      const auto device =
          deviceOfFolder.at(entry.staged->target().deletingLastPathComponent().path());
      if (device && synced.contains(*device))
        continue;
      if (auto flushed = entry.staged->flush(); !flushed) {
        entry.result = std::unexpected(flushed.error());
        entry.staged.reset();
      }
    }
  }

  void moveIntoPlace(Entry& entry, std::set<std::string>& folders) {
    if (!entry.staged)
      return;
    if (entry.kind == SidecarWrite::Kind::Replace)
      m_replaced.hold(entry.staged->target());
    const auto moved = entry.staged->moveIntoPlace();
    const FileURL folder = entry.staged->target().deletingLastPathComponent();
    entry.staged.reset();
    if (moved) {
      folders.insert(folder.path());
      return;
    }
    entry.result = std::unexpected(moved.error());
    // Something took the new sidecar's place since it was prepared (another
    // name for the same file, or another program): decide afresh, as a call
    // made now would.
    if (entry.kind == SidecarWrite::Kind::Create && isAlreadyThere(entry.result.error()))
      entry.result = writeSidecarRating(m_rating, entry.target);
  }

  // Leftovers of interrupted runs go before this run puts its first
  // temporary there; the claim then keeps other runs from taking ours for
  // leftovers until the batch is committed.
  void prepareFolder(const FileURL& folder) {
    if (m_claims.contains(folder.path()))
      return;
    if (m_cleanedFolders.insert(folder.path()).second)
      removeAbandonedStagedFiles(folder, kStaleAge);
    m_claims.emplace(folder.path(), FolderClaim(folder));
  }

  std::int64_t m_rating;
  const RatingResultHandler& m_onResult;
  std::vector<Entry> m_entries;
  // Sidecars read or refused; those that stay missing cost nothing to commit.
  std::size_t m_sidecarCount = 0;
  std::size_t m_heldBytes = 0;
  std::set<std::string> m_pendingPaths;
  std::set<FileIdentity> m_pendingFiles;
  std::set<std::string> m_cleanedFolders;
  std::set<std::string> m_folders;
  std::map<std::string, FolderClaim> m_claims;
  ReplacedFiles m_replaced;
  RatingOutcome m_outcome;
  // Replaced files may still be being let go: the space they free is not
  // there yet.
  bool m_releasing = false;
};

} // namespace

std::size_t writeRatings(std::int64_t rating, std::span<const FileURL> rawFiles,
                         const RatingResultHandler& onResult, std::size_t batchSize,
                         const RatingRunControl& control) {
  // Results come out in list order, so their count is how far the run has come.
  std::size_t delivered = 0;
  const RatingResultHandler counted = [&](std::size_t index, const RatingResult& result) {
    ++delivered;
    onResult(index, result);
  };
  RatingBatch batch(rating, counted);
  std::size_t reported = 0;
  const auto commit = [&] {
    batch.commit();
    if (control.onBatchCommitted && delivered > reported)
      control.onBatchCommitted(delivered);
    reported = delivered;
  };
  // A stop comes between RAW files, never between the sidecars of one.
  std::size_t next = 0;
  for (; next < rawFiles.size() && !control.stop.stop_requested(); ++next) {
    const auto targets = sidecarTargets(rawFiles[next]);
    for (const SidecarTarget& target : targets) {
      if (batch.touchesPending(target.sidecar))
        commit();
      batch.add(next, target, &target == &targets.back());
    }
    if (batch.isFull(batchSize))
      commit();
  }
  commit();
  return next;
}

} // namespace quillmere
