#pragma once

#include "core/platform/replaced_files.h"
#include "core/platform/staged_file.h"
#include "core/sidecar/rating_result.h"
#include "core/sidecar/sidecar_change.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_write.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace quillmere {

/// What a sidecar's read calls for: a write, nothing, or a refusal.
using SidecarDecision = std::expected<std::optional<SidecarWrite>, Error>;

/// One sidecar of a rating batch, from its reading to its answer.
struct BatchEntry {
  /// The RAW file's place in the run's list.
  std::size_t index = 0;
  /// The rating this sidecar is to hold at least.
  std::int64_t rating = 1;
  SidecarTarget target;
  /// Whether this is the RAW file's last sidecar.
  bool closesRawFile = true;
  /// The answer; final once the batch is committed.
  SidecarResult result = true;
  /// What was read, until it is decided.
  std::optional<SidecarRead> read;
  /// What was decided, until it is staged.
  std::optional<SidecarDecision> decision;
  /// Its temporary, from staging until the rename.
  std::optional<StagedFile> staged;
  SidecarWrite::Kind kind = SidecarWrite::Kind::Create;
  /// For a replacement, the version of the file read: renamed over only
  /// while it is still that one.
  std::optional<FileVersion> replaced;
  /// What a recorded run keeps for undo, from deciding until the rename: the
  /// bytes read (none for a new sidecar) and the bytes staged.
  std::optional<std::string> oldBytes;
  std::string newBytes;
  /// Whether its temporary was flushed as it was written.
  bool flushed = false;
  /// The folder its rename changed, to be flushed; empty until then.
  std::string renamedIn;
};

/// Where a run's changes are recorded, and the list whose indexes the
/// entries carry.
struct ChangeRecording {
  SidecarChangeRecorder record;
  std::span<const FileURL> rawFiles;
};

/// The commit rounds of a rating run: the decided sidecars of a batch are
/// staged as hidden temporaries in list order, made durable with one flush
/// per file system, renamed into place (no-replace for new sidecars) and
/// their folders flushed once. Temporaries are written, flushed and renamed on
/// several threads at once; the sidecars of one batch never touch each other,
/// so the order among them is not seen. One lives for a whole run, since what
/// it cleans up and lets go spans batches.
class BatchCommit {
public:
  /// \p rawFolder, when given, is what sidecars are resolved beneath;
  /// \p recording, when given, is told each round's changes. Both must outlive this object.
  /// \p threads is how many files are staged, flushed and renamed at once.
  explicit BatchCommit(const ChosenFolder* rawFolder = nullptr,
                       const ChangeRecording* recording = nullptr, unsigned threads = 1)
      : m_rawFolder(rawFolder), m_recording(recording), m_threads(threads) {}

  /// Commits every decided entry of \p entries and gives each its final
  /// answer, exactly as writing them one after another would: a sidecar whose
  /// new place was taken meanwhile, or that another program saved since it
  /// was read, is decided afresh, and when the file system
  /// runs out of space the rest goes on in smaller rounds.
  void commit(std::span<BatchEntry> entries);

private:
  std::size_t commitRound(std::span<BatchEntry> entries, std::size_t first, std::size_t& roundSize);
  void finishRound(std::span<BatchEntry> round);
  bool stage(BatchEntry& entry);
  void flushStaged(std::span<BatchEntry> round) const;
  void moveIntoPlace(BatchEntry& entry);
  bool recordRound(std::span<BatchEntry> round);
  bool prepareFolder(const FileURL& folder);

  const ChosenFolder* m_rawFolder;
  const ChangeRecording* m_recording;
  unsigned m_threads;
  // Every folder the run has staged in (and cleaned up), with whether its
  // files are flushed one by one.
  std::map<std::string, bool> m_stagedFolders;
  std::map<std::string, FolderClaim> m_claims;
  ReplacedFiles m_replaced;
  // Replaced files may still be being let go: the space they free is not
  // there yet.
  bool m_releasing = false;
};

} // namespace quillmere
