/*
 * Reads the XMP packet and the EXIF rating tags of a HEIF file's primary image through libheif.
 * libheif pulls its bytes through callbacks over a ByteSource, and the callbacks share one
 * ReaderState that remembers any failed read. Since such a read looks successful to libheif, the
 * flag has to be checked after parsing and again after the items are read. No picture is decoded.
 */
#include "core/metadata/heif_metadata.h"

#include "core/metadata/tiff_directory.h"
#include "core/platform/file_error.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <libheif/heif.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

namespace {

constexpr std::size_t kMostExifBytes = 1U << 20U;
constexpr int kMostMetadataItems = 64;
constexpr std::string_view kXmpContentType = "application/rdf+xml";

// libheif reads through this cursor over the source, so that every byte it
// asks for passes the source's bounds and budget.
struct ReaderState {
  ByteSource& source;
  std::uint64_t position = 0;
  bool failed = false;
};

std::int64_t positionOf(void* userdata) {
  return static_cast<std::int64_t>(static_cast<ReaderState*>(userdata)->position);
}

// libheif asserts that reads succeed once it has checked the file size, so a
// failed read is answered with zeros and remembered, and the file refused.
int readInto(void* data, std::size_t size, void* userdata) {
  // A box of no length is read with no buffer at all.
  if (size == 0)
    return 0;
  auto& state = *static_cast<ReaderState*>(userdata);
  const auto bytes = state.source.read(state.position, size);
  if (bytes)
    std::memcpy(data, bytes->data(), size);
  else
    std::memset(data, 0, size);
  // The flag is never cleared, so a later read that succeeds cannot hide an earlier failure.
  state.failed = state.failed || !bytes;
  // The position moves on even after a failure, because libheif was told that it received all the
  // bytes.
  state.position += size;
  return 0;
}

int seekTo(std::int64_t position, void* userdata) {
  auto& state = *static_cast<ReaderState*>(userdata);
  // A negative position becomes 0, as the cast would otherwise turn it into a huge offset.
  state.position = static_cast<std::uint64_t>(std::max<std::int64_t>(position, 0));
  return 0;
}

heif_reader_grow_status waitForSize(std::int64_t target, void* userdata) {
  const auto& state = *static_cast<ReaderState*>(userdata);
  // The source has its full size from the start, so there is nothing to wait for: a target is
  // either within it or beyond its end.
  return target >= 0 && static_cast<std::uint64_t>(target) <= state.source.size()
             ? heif_reader_grow_status_size_reached
             : heif_reader_grow_status_size_beyond_eof;
}

// The leading 1 is the version of libheif's reader interface; the callbacks follow in the order
// that the struct declares them.
constexpr heif_reader kReader{1, positionOf, readInto, seekTo, waitForSize};

struct ContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};

std::optional<std::string> itemBytes(const heif_image_handle* handle, heif_item_id item,
                                     std::size_t most) {
  const std::size_t size = heif_image_handle_get_metadata_size(handle, item);
  // The size comes from the file, so it is checked before memory of that size is allocated.
  if (size > most)
    return std::nullopt;
  std::string bytes(size, '\0');
  if (heif_image_handle_get_metadata(handle, item, bytes.data()).code != heif_error_Ok)
    return std::nullopt;
  return bytes;
}

// An EXIF item begins with the distance, after these four bytes, to its TIFF header.
std::optional<RatingTags> exifOfItem(std::string_view item) {
  if (item.size() < 4)
    return std::nullopt;
  // The distance is big-endian. With the bytes 0, 0, 0, 6, the TIFF header starts six bytes after
  // this field, often behind the text "Exif" and two zero bytes.
  std::uint64_t skip = 0;
  for (std::size_t i = 0; i < 4; ++i)
    skip = (skip << 8U) | static_cast<unsigned char>(item[i]);
  item.remove_prefix(4);
  // A distance equal to the remaining size passes and leaves an empty block for the TIFF reader to
  // judge.
  if (skip > item.size())
    return std::nullopt;
  item.remove_prefix(static_cast<std::size_t>(skip));
  // Offsets inside a TIFF structure count from its header, so the block must begin exactly there.
  MemoryByteSource block(item);
  const auto directory = readTiffDirectory(block, 0, item.size());
  if (!directory)
    return std::nullopt;
  return directory->ratingTags;
}

bool isXmpItem(const heif_image_handle* handle, heif_item_id item) {
  const char* type = heif_image_handle_get_metadata_type(handle, item);
  const char* contentType = heif_image_handle_get_metadata_content_type(handle, item);
  return type != nullptr && std::string_view(type) == "mime" && contentType != nullptr &&
         std::string_view(contentType) == kXmpContentType;
}

bool isExifItem(const heif_image_handle* handle, heif_item_id item) {
  const char* type = heif_image_handle_get_metadata_type(handle, item);
  return type != nullptr && std::string_view(type) == "Exif";
}

} // namespace

bool looksLikeHeif(std::string_view head) {
  const heif_filetype_result type = heif_check_filetype(
      reinterpret_cast<const std::uint8_t*>(head.data()), static_cast<int>(head.size()));
  // A file that libheif recognizes but cannot decode counts too, since only its metadata is
  // wanted.
  return type == heif_filetype_yes_supported || type == heif_filetype_yes_unsupported;
}

std::expected<EmbeddedMetadata, Error> readHeifMetadata(ByteSource& source) {
  const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
  if (!context)
    return std::unexpected(corruptFileError());
  ReaderState state{source};
  const heif_error parsed = heif_context_read_from_reader(context.get(), &kReader, &state, nullptr);
  // This comes before the parse result: zeros in place of real bytes can make libheif report a
  // damaged file when in fact the read failed.
  if (state.failed)
    return std::unexpected(source.lastError());
  if (parsed.code != heif_error_Ok)
    return std::unexpected(corruptFileError());
  heif_image_handle* primary = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
    return std::unexpected(corruptFileError());
  // Declared after the context, the handle is released before the context is freed.
  const std::unique_ptr<heif_image_handle, HandleDeleter> handle(primary);

  std::vector<heif_item_id> items(kMostMetadataItems);
  const int count = heif_image_handle_get_list_of_metadata_block_IDs(
      handle.get(), nullptr, items.data(), kMostMetadataItems);
  // The list is cut to the items libheif filled in; a negative count leaves it empty.
  items.resize(static_cast<std::size_t>(std::max(count, 0)));

  EmbeddedMetadata found;
  bool exifFound = false;
  for (const heif_item_id item : items) {
    // The first XMP item decides, and later ones are passed over.
    if (!found.xmpPacket && isXmpItem(handle.get(), item)) {
      found.xmpPacket = itemBytes(handle.get(), item, kMostXmpBytes);
      // An XMP packet that is too large or cannot be read refuses the whole file.
      if (!found.xmpPacket)
        return std::unexpected(state.failed ? source.lastError() : corruptFileError());
    } else if (!exifFound && isExifItem(handle.get(), item)) {
      // An EXIF item that cannot be used is skipped instead, and exifFound stays false so that a
      // later one may still serve.
      if (const auto bytes = itemBytes(handle.get(), item, kMostExifBytes)) {
        if (const auto tags = exifOfItem(*bytes)) {
          found.exif = *tags;
          exifFound = true;
        }
      }
    }
  }
  // Reading an item can go back to the source, and a failure there may have left zeros in bytes
  // that were accepted above.
  if (state.failed)
    return std::unexpected(source.lastError());
  return found;
}

} // namespace quillmere
