#include "core/sidecar/rating_batch.h"

#include "core/platform/parallel_work.h"
#include "core/sidecar/rating_range.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace quillmere {

namespace {

// Sidecars are held in memory from their reading until their batch is
// committed; a batch of large ones is committed early.
constexpr std::size_t kMostHeldBytes = std::size_t{64} << 20U;
constexpr std::size_t kMostDecidingThreads = 4;

// Each folder claimed holds a descriptor until the batch is committed; a batch
// spread over many folders is committed early so that the temporaries, and
// the rest of the process, never run out of them.
constexpr std::size_t kMaxClaimedFolders = 64;

} // namespace

bool RatingBatch::isFull(std::size_t batchSize) const {
  return m_sidecarCount >= batchSize || m_heldBytes >= kMostHeldBytes ||
         m_folders.size() >= kMaxClaimedFolders;
}

void RatingBatch::spell(SidecarJob& job) {
  // A rating out of range fails before any file is looked at.
  job.spelled = isValidRating(job.rating) ? m_spellings.resolve(job.target)
                                          : std::expected<SidecarTarget, Error>(job.target);
  job.unlisted = *job.spelled && !m_spellings.mayExist((*job.spelled)->sidecar);
}

void RatingBatch::read(SidecarJob& job, const ChosenFolder* rawFolder) {
  if (job.spelled && *job.spelled)
    job.read = job.unlisted ? readUnlistedSidecar(job.rating, **job.spelled, rawFolder)
                            : readSidecar(job.rating, **job.spelled, rawFolder);
}

bool RatingBatch::touchesPending(const SidecarJob& job) const {
  // A sidecar that cannot be spelled fails without touching any file.
  if (m_pendingPaths.empty() || !job.spelled || !*job.spelled || !job.read)
    return false;
  const FileURL& sidecar = (*job.spelled)->sidecar;
  if (m_pendingPaths.contains(sidecar.path()))
    return true;
  const std::expected<SidecarRead, Error>& read = *job.read;
  if (!read) {
    // Its refusal may be owed to a pending file: look the way a reading would.
    if (const auto identity = fileIdentity(sidecar); identity && m_pendingFiles.contains(*identity))
      return true;
    return isDanglingLink(sidecar);
  }
  if (read->existing)
    return m_pendingFiles.contains(*read->existing);
  // Not even a link stands there.
  if (job.unlisted)
    return false;
  // A link to nowhere may lead to a sidecar this batch is about to create;
  // resolved beneath the RAW folder, such a link shows as a place elsewhere.
  if (read->place)
    return read->place->path() != sidecar.path();
  return isDanglingLink(sidecar);
}

void RatingBatch::add(SidecarJob& job) {
  BatchEntry entry{.index = job.index,
                   .rating = job.rating,
                   .target = job.target,
                   .closesRawFile = job.closesRawFile,
                   .result = true,
                   .read = std::nullopt,
                   .decision = std::nullopt,
                   .staged = std::nullopt,
                   .kind = SidecarWrite::Kind::Create,
                   .replaced = std::nullopt,
                   .oldBytes = std::nullopt,
                   .newBytes = {},
                   .flushed = false,
                   .renamedIn = {}};
  if (!*job.spelled) {
    entry.result = std::unexpected(job.spelled->error());
    ++m_sidecarCount;
    m_entries.push_back(std::move(entry));
    return;
  }
  entry.target = **job.spelled;
  std::expected<SidecarRead, Error>& read = *job.read;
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

void RatingBatch::commit() {
  decideAll();
  m_commit.commit(m_entries);
  for (const BatchEntry& entry : m_entries)
    report(entry);
  m_entries.clear();
  m_sidecarCount = 0;
  m_heldBytes = 0;
  m_pendingPaths.clear();
  m_pendingFiles.clear();
  m_folders.clear();
  m_spellings.forget();
}

// A RAW file's answer is complete with its last sidecar, which may be
// committed a batch later than the first.
void RatingBatch::report(const BatchEntry& entry) {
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
void RatingBatch::markPending(const SidecarRead& read) {
  m_pendingPaths.insert(read.sidecar.path());
  m_folders.insert(read.sidecar.deletingLastPathComponent().path());
  if (!read.existing)
    return;
  const FileURL target = read.place ? *read.place : resolvingSymlinks(read.sidecar);
  m_pendingPaths.insert(target.path());
  m_folders.insert(target.deletingLastPathComponent().path());
  m_pendingFiles.insert(*read.existing);
}

// Deciding touches no file, so the files of a batch are decided on several
// threads; staging and everything after it answers in list order.
void RatingBatch::decideAll() {
  std::vector<BatchEntry*> undecided;
  for (BatchEntry& entry : m_entries)
    if (entry.read)
      undecided.push_back(&entry);
  const auto threads = static_cast<unsigned>(
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostDecidingThreads));
  forEachInParallel(undecided.size(), threads, [&](std::size_t i) { decide(*undecided[i]); });
}

void RatingBatch::decide(BatchEntry& entry) const {
  if (m_recording != nullptr && entry.read->existing)
    entry.oldBytes = entry.read->document;
  entry.decision = decideSidecarWrite(entry.rating, std::move(*entry.read));
  entry.read.reset();
}

} // namespace quillmere
