#include "core/metadata/png_metadata.h"

#include "core/metadata/tiff_directory.h"
#include "core/platform/file_error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <zlib.h>

namespace quillmere {

namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::string_view kXmpKeyword = "XML:com.adobe.xmp";
constexpr std::string_view kExifPrefix{"Exif\0\0", 6};
constexpr std::uint64_t kLongestChunk = 0x7FFFFFFF;
constexpr std::size_t kMostExifBytes = 1U << 20U;
constexpr std::size_t kMostChunks = 1U << 20U;

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = (value << 8U) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint32_t checksumOf(std::string_view type, std::string_view data) {
  uLong crc = ::crc32(0L, nullptr, 0);
  crc = ::crc32(crc, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
  crc = ::crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  return static_cast<std::uint32_t>(crc);
}

// zlib's inflate, stopped once the text would pass what an XMP packet may be.
std::optional<std::string> inflateBounded(std::string_view compressed) {
  z_stream stream{};
  if (::inflateInit(&stream) != Z_OK)
    return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string text;
  int status = Z_OK;
  while (status == Z_OK) {
    const std::size_t used = text.size();
    if (used >= kMostXmpBytes)
      break;
    const std::size_t step = std::min<std::size_t>(64U << 10U, kMostXmpBytes - used);
    text.resize(used + step);
    stream.next_out = reinterpret_cast<Bytef*>(text.data() + used);
    stream.avail_out = static_cast<uInt>(step);
    status = ::inflate(&stream, Z_NO_FLUSH);
    text.resize(used + step - stream.avail_out);
  }
  ::inflateEnd(&stream);
  if (status != Z_STREAM_END)
    return std::nullopt;
  return text;
}

bool hasXmpKeyword(std::string_view data) {
  return data.size() > kXmpKeyword.size() && data.starts_with(kXmpKeyword) &&
         data[kXmpKeyword.size()] == '\0';
}

// The text of an iTXt chunk that has the XMP keyword; none when its header
// or its deflated text is damaged or the text is too long.
std::optional<std::string> xmpOfInternationalText(std::string_view data) {
  std::string_view rest = data.substr(kXmpKeyword.size() + 1);
  if (rest.size() < 2)
    return std::nullopt;
  const bool compressed = rest[0] != '\0';
  const bool deflate = rest[1] == '\0';
  rest.remove_prefix(2);
  // Language tag, then the translated keyword, each ended by a NUL.
  for (int field = 0; field < 2; ++field) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos)
      return std::nullopt;
    rest.remove_prefix(end + 1);
  }
  if (!compressed)
    return std::string(rest);
  if (!deflate)
    return std::nullopt;
  return inflateBounded(rest);
}

// The XMP packet of the iTXt chunk whose data begins at \p data: none for
// other text; the corrupt-file error when the XMP chunk is damaged or larger
// than a packet is read.
std::expected<std::optional<std::string>, Error> xmpOfChunk(ByteSource& source, std::uint64_t data,
                                                            std::uint64_t length) {
  const auto keyword = source.read(
      data, static_cast<std::size_t>(std::min<std::uint64_t>(length, kXmpKeyword.size() + 1)));
  if (!keyword)
    return std::unexpected(source.lastError());
  if (!hasXmpKeyword(*keyword))
    return std::optional<std::string>();
  if (length > kMostXmpBytes + kXmpKeyword.size() + 16)
    return std::unexpected(corruptFileError());
  const auto bytes = source.read(data, static_cast<std::size_t>(length) + 4);
  if (!bytes)
    return std::unexpected(source.lastError());
  const std::string_view body = std::string_view(*bytes).substr(0, length);
  if (checksumOf("iTXt", body) != bigEndian32(*bytes, length))
    return std::unexpected(corruptFileError());
  auto packet = xmpOfInternationalText(body);
  if (!packet)
    return std::unexpected(corruptFileError());
  return packet;
}

std::optional<RatingTags> exifOfChunk(std::string_view data) {
  if (data.starts_with(kExifPrefix))
    data.remove_prefix(kExifPrefix.size());
  MemoryByteSource block(data);
  const auto directory = readTiffDirectory(block, 0, data.size());
  if (!directory)
    return std::nullopt;
  return directory->ratingTags;
}

} // namespace

bool looksLikePng(std::string_view head) {
  return head.starts_with(kSignature);
}

std::expected<EmbeddedMetadata, Error> readPngMetadata(ByteSource& source) {
  EmbeddedMetadata found;
  bool exifFound = false;
  std::uint64_t position = kSignature.size();
  for (std::size_t chunks = 0;; ++chunks) {
    if (chunks == kMostChunks)
      return std::unexpected(corruptFileError());
    const auto header = source.read(position, 8);
    if (!header)
      return std::unexpected(source.lastError());
    const std::uint64_t length = bigEndian32(*header, 0);
    const std::string_view type = std::string_view(*header).substr(4, 4);
    if (length > kLongestChunk)
      return std::unexpected(corruptFileError());
    if (type == "IEND")
      break;
    // The XMP packet, which decides when it holds a rating, comes before the
    // image data in every writer seen; the rest of a large file is not walked.
    if (type == "IDAT" && found.xmpPacket)
      break;
    const std::uint64_t data = position + 8;
    if (type == "iTXt" && !found.xmpPacket) {
      auto packet = xmpOfChunk(source, data, length);
      if (!packet)
        return std::unexpected(packet.error());
      found.xmpPacket = std::move(*packet);
    } else if (type == "eXIf" && !exifFound && length <= kMostExifBytes) {
      const auto bytes = source.read(data, static_cast<std::size_t>(length) + 4);
      if (!bytes)
        return std::unexpected(source.lastError());
      const std::string_view body = std::string_view(*bytes).substr(0, length);
      if (checksumOf(type, body) == bigEndian32(*bytes, length)) {
        if (const auto tags = exifOfChunk(body)) {
          found.exif = *tags;
          exifFound = true;
        }
      }
    }
    position = data + length + 4;
  }
  return found;
}

} // namespace quillmere
