#include "core/sidecar/sidecar_write.h"

#include "core/sidecar/new_sidecar_document.h"
#include "core/sidecar/rating_range.h"
#include "core/sidecar/sidecar_error.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_update.h"

#include <string>
#include <utility>

namespace quillmere {

namespace {

std::expected<void, Error> commitSidecarWrite(const SidecarWrite& write) {
  const auto written = write.kind == SidecarWrite::Kind::Create
                           ? createFileExclusively(write.sidecar, write.bytes)
                           : replaceFileAtomically(write.sidecar, write.bytes, write.place);
  if (!written)
    return std::unexpected(written.error());
  return {};
}

// The sidecar's place beneath \p rawFolder, found from the folder's
// descriptor. Only a link's leading outside is this check's own answer; any
// other trouble on the way is left for the read or write to meet and word.
std::expected<std::optional<FileURL>, Error> placeBeneath(const ChosenFolder& rawFolder,
                                                          const FileURL& sidecar) {
  const std::string& root = rawFolder.location().path();
  const std::string_view path = sidecar.path();
  const std::size_t start = root == "/" ? 1 : root.size() + 1;
  if (path.size() <= start || !path.starts_with(root) || path[start - 1] != '/')
    return std::unexpected(sidecarOutsideError(sidecar));
  auto place = resolveBeneath(rawFolder, path.substr(start));
  if (place)
    return std::move(place->location);
  if (place.error().code == FileErrc::leadsOutsideFolder)
    return std::unexpected(sidecarOutsideError(sidecar));
  return std::nullopt;
}

} // namespace

Error sidecarOutsideError(const FileURL& sidecar) {
  return Error(FileErrc::leadsOutsideFolder,
               "The sidecar \u201c" + std::string(sidecar.lastPathComponent()) +
                   "\u201d points outside the RAW library and was left alone.");
}

std::expected<SidecarRead, Error> readSidecar(std::int64_t rating, const SidecarTarget& target,
                                              const ChosenFolder* rawFolder) {
  if (!isValidRating(rating))
    return std::unexpected(Error(SidecarErrc::invalidRating));
  SidecarRead read{target.sidecar, std::nullopt, {}, target.createdWhenMissing, std::nullopt};
  if (rawFolder) {
    auto place = placeBeneath(*rawFolder, read.sidecar);
    if (!place)
      return std::unexpected(place.error());
    read.place = std::move(*place);
  }
  const FileURL& source = read.place ? *read.place : read.sidecar;
  // A folder or anything else at the path counts as existing, so that it is
  // read (and refused) instead of ever being written over.
  read.existing = fileIdentity(source);
  if (!read.existing)
    return read;
  auto document = readFile(source, read.sidecar.lastPathComponent());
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
                        newSidecarDocument(rating), std::nullopt, std::nullopt};
  auto updated = updateSidecarDocument(read.document, rating);
  if (!updated)
    return std::unexpected(updated.error());
  if (!*updated)
    return std::nullopt;
  return SidecarWrite{SidecarWrite::Kind::Replace, std::move(read.sidecar), std::move(**updated),
                      read.existing, std::move(read.place)};
}

SidecarResult writeSidecarRating(std::int64_t rating, const SidecarTarget& target,
                                 const ChosenFolder* rawFolder) {
  auto read = readSidecar(rating, target, rawFolder);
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
