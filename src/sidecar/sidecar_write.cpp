/*
 * Splits the writing of a rating into a preparation that reads and decides and a commit that
 * changes the disk. prepareSidecarWrite() ends in an error, a write to commit, or an empty
 * optional when there is nothing to write. commitSidecarWrite() carries out the write it is given
 * and does not check the rating again.
 */
#include "sidecar/sidecar_write.h"

#include "sidecar/new_sidecar_document.h"
#include "sidecar/sidecar_location.h"
#include "sidecar/sidecar_update.h"

namespace quillmere {

SidecarError invalidRatingError() {
  return SidecarError{"Quillmere", 3, "Choose a rating from 1 to 5."};
}

SidecarError sidecarError(const FileError& error) {
  return SidecarError{error.domain, error.code, error.message};
}

std::expected<std::optional<SidecarWrite>, SidecarError>
prepareSidecarWrite(std::int64_t rating, const FileURL& rawFile) {
  if (!isValidRating(rating))
    return std::unexpected(invalidRatingError());
  FileURL sidecar = sidecarLocation(rawFile);
  // A folder or anything else at the path counts as existing, so that it is
  // read (and refused) instead of ever being written over.
  const auto existing = fileIdentity(sidecar);
  // With no file there is nothing to merge, so the document is made from the rating alone and the
  // write carries no identity.
  if (!existing)
    return SidecarWrite{SidecarWrite::Kind::Create, std::move(sidecar), newSidecarDocument(rating),
                        std::nullopt};

  const auto document = readFile(sidecar);
  if (!document)
    return std::unexpected(sidecarError(document.error()));
  auto updated = updateSidecarDocument(*document, rating);
  if (!updated)
    return std::unexpected(updated.error());
  // The outer layer of the result holds an error, the inner one the new text; an empty inner layer
  // is a success that needs no write.
  if (!*updated)
    return std::nullopt;
  return SidecarWrite{SidecarWrite::Kind::Replace, std::move(sidecar), std::move(**updated),
                      existing};
}

// The kind fixed during preparation picks the call; whether the sidecar exists is not looked up
// again here.
std::expected<void, SidecarError> commitSidecarWrite(const SidecarWrite& write) {
  const auto written = write.kind == SidecarWrite::Kind::Create
                           ? createFileExclusively(write.sidecar, write.bytes)
                           : replaceFileAtomically(write.sidecar, write.bytes);
  if (!written)
    return std::unexpected(sidecarError(written.error()));
  return {};
}

} // namespace quillmere
