#include "core/sidecar/sidecar_write.h"

#include "core/sidecar/new_sidecar_document.h"
#include "core/sidecar/rating_range.h"
#include "core/sidecar/sidecar_error.h"
#include "core/sidecar/sidecar_location.h"
#include "core/sidecar/sidecar_spelling.h"
#include "core/sidecar/sidecar_update.h"

#include <string>
#include <utility>

namespace quillmere {

namespace {

std::expected<void, Error> commitSidecarWrite(const SidecarWrite& write) {
  if (write.kind == SidecarWrite::Kind::Create)
    return createFileExclusively(write.sidecar, write.bytes);
  if (write.replaced)
    return replaceFileIfUnchanged(write.sidecar, write.bytes, *write.replaced, write.place);
  return replaceFileAtomically(write.sidecar, write.bytes, write.place);
}

bool isChangedSinceRead(const Error& error) {
  return error.code == FileErrc::changedSinceRead;
}

SidecarResult writeOnce(std::int64_t rating, const SidecarTarget& target,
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

// The sidecar's place beneath \p rawFolder, found from the folder's
// descriptor. Only a link's leading outside is this check's own answer; any
// other trouble on the way is left for the read or write to meet and word.
// Where \p sidecar's path lies beneath \p rawFolder's, the part below it.
std::optional<std::string_view> pathBeneath(const ChosenFolder& rawFolder, const FileURL& sidecar) {
  const std::string& root = rawFolder.location().path();
  const std::string_view path = sidecar.path();
  const std::size_t start = root == "/" ? 1 : root.size() + 1;
  if (path.size() <= start || !path.starts_with(root) || path[start - 1] != '/')
    return std::nullopt;
  return path.substr(start);
}

std::expected<std::optional<ResolvedPlace>, Error> placeBeneath(const ChosenFolder& rawFolder,
                                                                const FileURL& sidecar) {
  const auto relative = pathBeneath(rawFolder, sidecar);
  if (!relative)
    return std::unexpected(sidecarOutsideError(sidecar));
  auto place = resolveBeneath(rawFolder, *relative);
  if (place)
    return std::move(*place);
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
  SidecarRead read{target.sidecar, std::nullopt, {}, target.createdWhenMissing,
                   std::nullopt,   std::nullopt};
  std::optional<ResolvedPlace> place;
  if (rawFolder) {
    auto resolved = placeBeneath(*rawFolder, read.sidecar);
    if (!resolved)
      return std::unexpected(resolved.error());
    place = std::move(*resolved);
  }
  if (place)
    read.place = place->location;
  const FileURL& source = read.place ? *read.place : read.sidecar;
  // Read straight away: on a share each look is a round trip, and most
  // sidecars a run meets exist. Beneath the RAW folder the file is opened
  // from the folder that holds it, where the links were resolved.
  auto content =
      place && place->name != "."
          ? readVersionedFileAt(place->folder.get(), place->name, read.sidecar.lastPathComponent())
          : readVersionedFile(source, read.sidecar.lastPathComponent());
  if (!content) {
    // A folder or anything else at the path counts as existing, so that it
    // is refused instead of ever being written over; only where nothing at
    // all is found is a new sidecar made.
    if (content.error().code == std::errc::no_such_file_or_directory || !fileIdentity(source))
      return read;
    return std::unexpected(content.error());
  }
  read.document = std::move(content->bytes);
  // What was read, not what the look before found: the file may have been
  // replaced in between.
  read.existing = content->version.identity;
  read.version = content->version;
  return read;
}

std::expected<SidecarRead, Error> readUnlistedSidecar(std::int64_t rating,
                                                      const SidecarTarget& target,
                                                      const ChosenFolder* rawFolder) {
  if (!isValidRating(rating) || (rawFolder && !pathBeneath(*rawFolder, target.sidecar)))
    return readSidecar(rating, target, rawFolder);
  return SidecarRead{.sidecar = target.sidecar,
                     .existing = std::nullopt,
                     .document = {},
                     .createdWhenMissing = target.createdWhenMissing,
                     .version = std::nullopt,
                     .place = std::nullopt};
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
                      read.version, std::move(read.place)};
}

SidecarResult writeSidecarRating(std::int64_t rating, const SidecarTarget& target,
                                 const ChosenFolder* rawFolder) {
  if (!isValidRating(rating))
    return std::unexpected(Error(SidecarErrc::invalidRating));
  SidecarSpellings spellings;
  const auto spelled = spellings.resolve(target);
  if (!spelled)
    return std::unexpected(spelled.error());
  return writeSpelledSidecarRating(rating, *spelled, rawFolder);
}

SidecarResult writeSpelledSidecarRating(std::int64_t rating, const SidecarTarget& spelled,
                                        const ChosenFolder* rawFolder) {
  for (int attempt = 0; attempt < kMostSidecarRereads; ++attempt) {
    // Another program's save is never written over with bytes read before
    // it: the sidecar is read and decided again, as if this were the first
    // look. Its save may even have made the write unnecessary.
    auto result = writeOnce(rating, spelled, rawFolder);
    if (result || !isChangedSinceRead(result.error()))
      return result;
  }
  std::string message = "The file \u201C";
  message += spelled.sidecar.lastPathComponent();
  message += "\u201D couldn\u2019t be saved because another program kept changing it.";
  return std::unexpected(Error(FileErrc::changedSinceRead, std::move(message)));
}

} // namespace quillmere
