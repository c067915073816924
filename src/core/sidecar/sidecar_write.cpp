#include "core/sidecar/sidecar_write.h"

#include "core/sidecar/new_sidecar_document.h"
#include "core/sidecar/rating_range.h"
#include "core/sidecar/sidecar_error.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_spelling.h"
#include "core/sidecar/sidecar_update.h"

#include <utility>

namespace quillmere {

namespace {

std::expected<void, Error> commitSidecarWrite(const SidecarWrite& write) {
  if (write.kind == SidecarWrite::Kind::Create)
    return createFileExclusively(write.sidecar, write.bytes);
  if (write.replaced)
    return replaceFileIfUnchanged(write.sidecar, write.bytes, *write.replaced);
  return replaceFileAtomically(write.sidecar, write.bytes);
}

bool isChangedSinceRead(const Error& error) {
  return error.code == FileErrc::changedSinceRead;
}

SidecarResult writeOnce(std::int64_t rating, const SidecarTarget& target) {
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

} // namespace

std::expected<SidecarRead, Error> readSidecar(std::int64_t rating, const SidecarTarget& target) {
  if (!isValidRating(rating))
    return std::unexpected(Error(SidecarErrc::invalidRating));
  SidecarRead read{target.sidecar, std::nullopt, {}, target.createdWhenMissing, std::nullopt};
  // A folder or anything else at the path counts as existing, so that it is
  // read (and refused) instead of ever being written over.
  read.existing = fileIdentity(read.sidecar);
  if (!read.existing)
    return read;
  auto content = readVersionedFile(read.sidecar);
  if (!content)
    return std::unexpected(content.error());
  read.document = std::move(content->bytes);
  // What was read, not what the look before found: the file may have been
  // replaced in between.
  read.existing = content->version.identity;
  read.version = content->version;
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
                      read.version};
}

SidecarResult writeSidecarRating(std::int64_t rating, const SidecarTarget& target) {
  if (!isValidRating(rating))
    return std::unexpected(Error(SidecarErrc::invalidRating));
  SidecarSpellings spellings;
  const auto spelled = spellings.resolve(target);
  if (!spelled)
    return std::unexpected(spelled.error());
  return writeSpelledSidecarRating(rating, *spelled);
}

SidecarResult writeSpelledSidecarRating(std::int64_t rating, const SidecarTarget& spelled) {
  for (int attempt = 0; attempt < kMostSidecarRereads; ++attempt) {
    // Another program's save is never written over with bytes read before
    // it: the sidecar is read and decided again, as if this were the first
    // look. Its save may even have made the write unnecessary.
    auto result = writeOnce(rating, spelled);
    if (result || !isChangedSinceRead(result.error()))
      return result;
  }
  std::string message = "The file \u201C";
  message += spelled.sidecar.lastPathComponent();
  message += "\u201D couldn\u2019t be saved because another program kept changing it.";
  return std::unexpected(Error(FileErrc::changedSinceRead, std::move(message)));
}

} // namespace quillmere
