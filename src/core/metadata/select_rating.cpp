/*
 * Opens a picture, picks the metadata reader that its first bytes call for and reduces what that
 * reader finds to one SelectRating. The XMP packet is asked first; EXIF gets its turn only when
 * there is no packet or the packet gives no rating. A failure in opening, reading or parsing is
 * passed on to the caller.
 */
#include "core/metadata/select_rating.h"

#include "core/platform/byte_source.h"
#include "core/metadata/exif_rating.h"
#include "core/metadata/heif_metadata.h"
#include "core/metadata/jpeg_metadata.h"
#include "core/metadata/png_metadata.h"
#include "core/metadata/tiff_metadata.h"
#include "core/metadata/xmp_rating.h"
#include "core/platform/file_error.h"

#include <cmath>

namespace quillmere {

SelectRating SelectRating::fromNumber(double value) {
  if (value == -1.0)
    return rejected();
  // The whole-number test makes the cast below exact: 4.5 differs from its floor, 4, and gives
  // none.
  if (!std::isfinite(value) || value < 1.0 || value > 5.0 || value != std::floor(value))
    return none();
  return rated(static_cast<std::int64_t>(value));
}

namespace {

// The format is told by the content: an export named .jpg that is a PNG
// still has its rating read.
std::expected<EmbeddedMetadata, Error> readEmbeddedMetadata(FileByteSource& source) {
  const std::string_view head = source.head();
  if (looksLikeJpeg(head))
    return readJpegMetadata(source);
  if (looksLikePng(head))
    return readPngMetadata(source);
  if (looksLikeTiff(head))
    return readTiffMetadata(source);
  if (looksLikeHeif(head))
    return readHeifMetadata(source);
  return std::unexpected(corruptFileError());
}

} // namespace

std::expected<SelectRating, Error> readSelectRating(const FileURL& location) {
  auto source = FileByteSource::open(location);
  if (!source)
    return std::unexpected(source.error());
  const auto metadata = readEmbeddedMetadata(*source);
  if (!metadata)
    return std::unexpected(metadata.error());
  if (metadata->xmpPacket) {
    const auto rating = xmpRating(*metadata->xmpPacket);
    if (!rating)
      return std::unexpected(rating.error());
    // A packet rating that reads as 0 is a present none(), so it is returned here and EXIF is not
    // asked.
    if (*rating)
      return **rating;
  }
  return exifRating(metadata->exif);
}

} // namespace quillmere
