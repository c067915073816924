#pragma once

#include "core/platform/file_system.h"
#include "core/platform/file_url.h"
#include "core/sidecar/batch_commit.h"
#include "core/sidecar/rating_result.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_spelling.h"
#include "core/sidecar/sidecar_write.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

/// One sidecar of a rating run on its way into a batch: spelled and read
/// ahead, on any thread, so that many are read at once; taken into the batch
/// in list order.
struct SidecarJob {
  /// The RAW file's place in the run's list.
  std::size_t index = 0;
  /// The rating this sidecar is to hold at least.
  std::int64_t rating = 1;
  /// As the RAW file's name gives it, before spelling.
  SidecarTarget target;
  /// Whether this is the RAW file's last sidecar.
  bool closesRawFile = true;
  /// Spelled as on disk; none until spelled.
  std::optional<std::expected<SidecarTarget, Error>> spelled;
  /// What stands there; none until read (or when not to be read: a rating out
  /// of range, a sidecar that cannot be spelled).
  std::optional<std::expected<SidecarRead, Error>> read;
  /// Whether the folder's listing, taken when it was spelled, shows nothing
  /// of its name: it is then known missing without a look.
  bool unlisted = false;

  /// Whether it can be taken: read, or refused before any reading.
  [[nodiscard]] bool isReady() const { return read.has_value() || (spelled && !*spelled); }

  /// Forgets the spelling and the reading: what a commit may have changed.
  void forget() {
    spelled.reset();
    read.reset();
    unlisted = false;
  }
};

/// The bookkeeping of one batch of a rating run: the sidecars read but not yet
/// in place, which files and folders they touch, and the answers, handed out
/// per RAW file in list order once committed. The file system shows only the
/// old state of a pending sidecar, so a sidecar that touches one has to wait
/// for a commit: then every file is prepared from what the files before it
/// left, exactly as one call after another would see it.
class RatingBatch {
public:
  /// \p rawFolder, when given, is what sidecars are resolved beneath (see
  /// readSidecar); \p recording, when given, is told each round's changes
  /// before its renames. Both must outlive the batch. \p threads is how many
  /// threads stage and put sidecars in place at once.
  explicit RatingBatch(const RatingResultHandler& onResult, const ChosenFolder* rawFolder = nullptr,
                       const ChangeRecording* recording = nullptr, unsigned threads = 1)
      : m_onResult(onResult), m_recording(recording), m_commit(rawFolder, recording, threads) {}

  /// True when the batch should be committed before it takes more: it holds
  /// \p batchSize sidecars, or too many bytes, or reaches too many folders.
  [[nodiscard]] bool isFull(std::size_t batchSize) const;

  /// How many sidecars the batch holds, as isFull counts them.
  [[nodiscard]] std::size_t size() const { return m_sidecarCount; }

  /// Spells \p job's sidecar as on disk (see SidecarSpellings), from this
  /// batch's listings. On the batch's thread.
  void spell(SidecarJob& job);

  /// Reads what stands at \p job's spelled sidecar. Touches nothing the batch
  /// holds: any thread, many jobs at once.
  static void read(SidecarJob& job, const ChosenFolder* rawFolder);

  /// True when \p job's sidecar, spelled and read, is or may lead to a
  /// sidecar this batch has pending: its reading is then out of date once the
  /// batch is committed.
  [[nodiscard]] bool touchesPending(const SidecarJob& job) const;

  /// Takes \p job, spelled and read, into the batch. Sidecars are taken in
  /// list order and decided and staged at commit: the next one's check for a
  /// pending sidecar needs no more than the reading.
  void add(SidecarJob& job);

  /// Decides, stages and puts in place every sidecar read, hands out the
  /// answers of the RAW files completed, and starts an empty batch.
  void commit();

private:
  void report(const BatchEntry& entry);
  void markPending(const SidecarRead& read);
  void decideAll();
  void decide(BatchEntry& entry) const;

  const RatingResultHandler& m_onResult;
  const ChangeRecording* m_recording;
  std::vector<BatchEntry> m_entries;
  // Sidecars read or refused; those that stay missing cost nothing to commit.
  std::size_t m_sidecarCount = 0;
  std::size_t m_heldBytes = 0;
  std::set<std::string> m_pendingPaths;
  std::set<FileIdentity> m_pendingFiles;
  std::set<std::string> m_folders;
  // Each folder is listed once per batch: the sidecars this batch creates
  // change no other RAW file's spelling, and a commit lists anew.
  SidecarSpellings m_spellings;
  RatingOutcome m_outcome;
  BatchCommit m_commit;
};

} // namespace quillmere
