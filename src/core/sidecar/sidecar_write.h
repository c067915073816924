#pragma once

#include "core/platform/file_system.h"
#include "core/platform/file_url.h"
#include "core/platform/resolve_beneath.h"
#include "core/sidecar/rating_result.h"
#include "core/sidecar/sidecar_location.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace quillmere {

/// The one change that writing a rating makes to one sidecar, decided from the
/// file system as it was when prepared.
struct SidecarWrite {
  enum class Kind {
    /// No sidecar existed: create one, failing if anything appeared meanwhile.
    Create,
    /// A sidecar existed: replace it (or the file its links lead to) atomically.
    Replace,
  };

  Kind kind = Kind::Create;
  FileURL sidecar;
  std::string bytes;
  /// The version of the file that was read, for a replacement: it is
  /// replaced only while it is still that version.
  std::optional<FileVersion> replaced;
  /// Where the sidecar's links lead, resolved beneath the RAW folder: what a
  /// replacement writes. None without a RAW folder: the system follows them.
  std::optional<FileURL> place;
};

/// What stands at a sidecar's place, read from the file system: the first,
/// file-reading half of preparing a write.
struct SidecarRead {
  FileURL sidecar;
  /// The file at the sidecar's place; none when nothing is there.
  std::optional<FileIdentity> existing;
  /// Its bytes, when it exists.
  std::string document;
  /// Whether nothing there means a new sidecar, as SidecarTarget says.
  bool createdWhenMissing = true;
  /// The version those bytes were read from, when it exists.
  std::optional<FileVersion> version;
  /// Where the sidecar's links lead beneath the RAW folder, as SidecarWrite says.
  std::optional<FileURL> place;

  /// True when nothing stands there and none is to be created: there is
  /// nothing to write.
  [[nodiscard]] bool staysMissing() const { return !existing && !createdWhenMissing; }
};

/// Reads what stands at \p target's place: the first, file-reading half of
/// preparing a write. Fails with code 3 for a rating outside 1 to 5 (looking
/// at no file), or with the file layer's error when the sidecar cannot be read.
/// Given \p rawFolder, the sidecar is looked at and read where its links lead
/// beneath that folder; one that leads outside it (or lies outside) fails with
/// FileErrc::leadsOutsideFolder and is not looked at further.
[[nodiscard]] std::expected<SidecarRead, Error>
readSidecar(std::int64_t rating, const SidecarTarget& target,
            const ChosenFolder* rawFolder = nullptr);

/// readSidecar for a sidecar that its folder's listing, just taken, shows
/// missing: answered without a look, since on a share each look is a round
/// trip. Only a sidecar whose path does not lie beneath \p rawFolder is
/// looked at, and refused, as readSidecar does.
[[nodiscard]] std::expected<SidecarRead, Error>
readUnlistedSidecar(std::int64_t rating, const SidecarTarget& target,
                    const ChosenFolder* rawFolder = nullptr);

/// The second half, touching no file: the write that \p read calls for. None
/// when the sidecar already holds a rating at least as high, or when it is
/// missing and not to be created; fails when it cannot be updated safely.
[[nodiscard]] std::expected<std::optional<SidecarWrite>, Error>
decideSidecarWrite(std::int64_t rating, SidecarRead read);

/// How often one sidecar is read and decided again because another program
/// saved it between the reading and the rename, before it fails.
inline constexpr int kMostSidecarRereads = 8;

/// Reads, decides and commits the write of \p rating to one sidecar on its own,
/// durable on return. Where NAME.xmp is missing, the one file that differs from
/// it only in the letter case of the extension takes its place
/// (SidecarSpellings, listing the folder anew). An existing sidecar is
/// replaced only while it is still the file that was read; where another
/// program saved it meanwhile, it is read and decided again, up to
/// kMostSidecarRereads times, then fails with FileErrc::changedSinceRead. What the sequential reference does for each sidecar,
/// and what the batched run falls back to for a new sidecar whose place was
/// taken after it was read. True: written; false: nothing to write. On
/// failure the sidecar is as it was and no temporary is left; a new sidecar
/// fails with EEXIST if anything stands at its place by the time it is written.
[[nodiscard]] SidecarResult writeSidecarRating(std::int64_t rating, const SidecarTarget& target,
                                               const ChosenFolder* rawFolder = nullptr);

/// "The sidecar “NAME” points outside the RAW library and was left alone."
[[nodiscard]] Error sidecarOutsideError(const FileURL& sidecar);

/// writeSidecarRating for a target already spelled as on disk (see
/// SidecarSpellings), looking at no listing: what the batched run falls back
/// to for a sidecar another program saved after the batch read it.
[[nodiscard]] SidecarResult writeSpelledSidecarRating(std::int64_t rating,
                                                      const SidecarTarget& spelled,
                                                      const ChosenFolder* rawFolder = nullptr);

} // namespace quillmere
