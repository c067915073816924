/*
 * Treats a whole TIFF file as one structure starting at offset 0, so the XMP place that
 * readTiffDirectory returns can be read from the source as it is.
 */
#include "core/metadata/tiff_metadata.h"

#include "core/metadata/tiff_directory.h"
#include "core/platform/file_error.h"

namespace quillmere {

bool looksLikeTiff(std::string_view head) {
  return head.starts_with(std::string_view("II*\0", 4)) ||
         head.starts_with(std::string_view("MM\0*", 4));
}

std::expected<EmbeddedMetadata, Error> readTiffMetadata(ByteSource& source) {
  const auto directory = readTiffDirectory(source, 0, source.size());
  if (!directory)
    return std::unexpected(directory.error());
  // Stops before the rating tags are used, so a lost packet is not mistaken for an absent one.
  if (directory->xmpPacketUnreadable)
    return std::unexpected(corruptFileError());
  EmbeddedMetadata found;
  found.exif = directory->ratingTags;
  if (directory->xmpPacket) {
    auto packet = source.read(directory->xmpPacket->offset, directory->xmpPacket->length);
    if (!packet)
      return std::unexpected(source.lastError());
    found.xmpPacket = std::move(*packet);
  }
  return found;
}

} // namespace quillmere
