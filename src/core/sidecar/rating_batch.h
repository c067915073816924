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
#include <set>
#include <span>
#include <string>
#include <vector>

namespace quillmere {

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
  /// before its renames. Both must outlive the batch.
  explicit RatingBatch(const RatingResultHandler& onResult, const ChosenFolder* rawFolder = nullptr,
                       const ChangeRecording* recording = nullptr)
      : m_onResult(onResult), m_recording(recording), m_commit(rawFolder, recording),
        m_rawFolder(rawFolder) {}

  /// True when the batch should be committed before it takes more: it holds
  /// \p batchSize sidecars, or too many bytes, or reaches too many folders.
  [[nodiscard]] bool isFull(std::size_t batchSize) const;

  /// True when \p target, spelled as on disk, is or may lead to a sidecar
  /// this batch has pending.
  [[nodiscard]] bool touchesPending(const SidecarTarget& target);

  /// Reads \p target (spelled as on disk, see SidecarSpellings), the sidecar
  /// of the RAW file at \p index that is to hold at least \p rating;
  /// \p closesRawFile marks that file's last sidecar. Sidecars are read in list order and
  /// decided and staged at commit: the next one's check for a pending sidecar
  /// needs no more than the reading.
  void add(std::size_t index, std::int64_t rating, const SidecarTarget& target,
           bool closesRawFile);

  /// Decides, stages and puts in place every sidecar read, hands out the
  /// answers of the RAW files completed, and starts an empty batch.
  void commit();

private:
  void report(const BatchEntry& entry);
  void markPending(const SidecarRead& read);
  void decideAll();
  void decide(std::span<BatchEntry* const> entries) const;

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
  const ChosenFolder* m_rawFolder;
};

} // namespace quillmere
