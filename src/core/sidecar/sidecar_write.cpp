#include "core/sidecar/sidecar_write.h"

#include "core/sidecar/new_sidecar_document.h"
#include "core/sidecar/rating_range.h"
#include "core/sidecar/sidecar_error.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_update.h"

#include <utility>

namespace quillmere {

namespace {

std::expected<void, Error> commitSidecarWrite(const SidecarWrite& write) {
  const auto written = write.kind == SidecarWrite::Kind::Create
                           ? createFileExclusively(write.sidecar, write.bytes)
                           : replaceFileAtomically(write.sidecar, write.bytes);
  if (!written)
    return std::unexpected(written.error());
  return {};
}

} // namespace

std::expected<SidecarRead, Error> readSidecar(std::int64_t rating, const SidecarTarget& target) {
  if (!isValidRating(rating))
    return std::unexpected(Error(SidecarErrc::invalidRating));
  SidecarRead read{target.sidecar, std::nullopt, {}, target.createdWhenMissing};
  // A folder or anything else at the path counts as existing, so that it is
  // read (and refused) instead of ever being written over.
  read.existing = fileIdentity(read.sidecar);
  if (!read.existing)
    return read;
  auto document = readFile(read.sidecar);
  if (!document)
    return std::unexpected(document.error());
  read.document = std::move(*document);
  return read;
}

std::expected<std::optional<SidecarWrite>, Error> decideSidecarWrite(std::int64_t rating,
                                                                     SidecarRead read) {
  if (read.staysMissing())
    return std::nullopt;
  if (!read.existing)
    return SidecarWrite{SidecarWrite::Kind::Create, std::move(read.sidecar),
                        newSidecarDocument(rating), std::nullopt};
  auto updated = updateSidecarDocument(read.document, rating);
  if (!updated)
    return std::unexpected(updated.error());
  if (!*updated)
    return std::nullopt;
  return SidecarWrite{SidecarWrite::Kind::Replace, std::move(read.sidecar), std::move(**updated),
                      read.existing};
}

SidecarResult writeSidecarRating(std::int64_t rating, const SidecarTarget& target) {
  auto read = readSidecar(rating, target);
  if (!read)
    return std::unexpected(read.error());
  const auto write = decideSidecarWrite(rating, std::move(*read));
  if (!write)
    return std::unexpected(write.error());
  if (!*write)
    return false;
  if (auto committed = commitSidecarWrite(**write); !committed)
    return std::unexpected(committed.error());
  return true;
}

} // namespace quillmere
