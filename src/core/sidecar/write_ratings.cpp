#include "core/sidecar/write_ratings.h"

#include "core/platform/file_system.h"
#include "core/platform/replaced_files.h"
#include "core/platform/staged_file.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_write.h"
#include "core/sidecar/write_rating.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <set>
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
  return error.domain == posixError(EEXIST).domain && error.code == EEXIST;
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
    Entry entry{index,
                target,
                closesRawFile,
                true,
                std::nullopt,
                std::nullopt,
                std::nullopt,
                SidecarWrite::Kind::Create};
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
    for (Entry& entry : m_entries)
      stageDecided(entry);
    flushStaged();
    std::set<std::string> folders;
    for (Entry& entry : m_entries)
      moveIntoPlace(entry, folders);
    for (const auto& folder : folders)
      syncFolder(*FileURL::fromPath(folder));
    // The old files are freed while the next batch is prepared.
    m_replaced.release();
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

  void stageDecided(Entry& entry) {
    if (!entry.decision)
      return;
    Decision& decision = *entry.decision;
    if (!decision)
      entry.result = std::unexpected(decision.error());
    else if (!*decision)
      entry.result = false;
    else
      stage(entry, **decision);
    entry.decision.reset();
  }

  void stage(Entry& entry, const SidecarWrite& write) {
    prepareFolder(stagingFolder(write));
    auto staged = StagedFile::write(write.sidecar, write.bytes, placementOf(write.kind),
                                    StagedFile::Durability::Deferred);
    if (!staged) {
      entry.result = std::unexpected(sidecarError(staged.error()));
      return;
    }
    m_pendingPaths.insert(write.sidecar.path());
    m_pendingPaths.insert(staged->target().path());
    if (write.replaced)
      m_pendingFiles.insert(*write.replaced);
    entry.kind = write.kind;
    entry.staged = std::move(*staged);
  }

  // One flush per file system instead of one per file; where that fails, each
  // file is flushed on its own so that each answers for itself.
  void flushStaged() {
    std::map<std::string, std::optional<dev_t>> deviceOfFolder;
    std::map<dev_t, std::string> folderOfDevice;
    for (const Entry& entry : m_entries) {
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

    for (Entry& entry : m_entries) {
      if (!entry.staged)
        continue;
      const auto device =
          deviceOfFolder.at(entry.staged->target().deletingLastPathComponent().path());
      if (device && synced.contains(*device))
        continue;
      if (auto flushed = entry.staged->flush(); !flushed) {
        entry.result = std::unexpected(sidecarError(flushed.error()));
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
    entry.result = std::unexpected(sidecarError(moved.error()));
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
};

} // namespace

void writeRatings(std::int64_t rating, std::span<const FileURL> rawFiles,
                  const RatingResultHandler& onResult, std::size_t batchSize) {
  RatingBatch batch(rating, onResult);
  for (std::size_t index = 0; index < rawFiles.size(); ++index) {
    const auto targets = sidecarTargets(rawFiles[index]);
    for (const SidecarTarget& target : targets) {
      if (batch.touchesPending(target.sidecar))
        batch.commit();
      batch.add(index, target, &target == &targets.back());
    }
    if (batch.isFull(batchSize))
      batch.commit();
  }
  batch.commit();
}

} // namespace quillmere
