/*
 * Parses the first directory of a TIFF structure that may lie anywhere in a source, such as inside
 * a JPEG segment. readTiffDirectory checks the header, takes the byte order from it and checks
 * each offset and size against the span before reading there. It then decodes the 12-byte entries
 * one by one through Endian, taking rating numbers straight from the value field with numberOf.
 * For XMP it returns only a place, from xmpPlace, and leaves reading the packet to the caller.
 */
#include "core/metadata/tiff_directory.h"

#include "core/platform/file_error.h"

#include <string_view>

namespace quillmere {

namespace {

constexpr std::uint16_t kRatingTag = 0x4746;
constexpr std::uint16_t kRatingPercentTag = 0x4749;
constexpr std::uint16_t kXmpTag = 700;
constexpr std::size_t kMostEntries = 4096;
constexpr std::size_t kEntrySize = 12;

// The fixed underlying type lets any 16-bit code from a file be cast to this enum; codes not
// listed here fall to the default case or fail the type test.
enum class TiffType : std::uint16_t {
  byte = 1,
  shortValue = 3,
  longValue = 4,
  undefined = 7,
  signedShort = 8,
  signedLong = 9,
};

class Endian {
public:
  explicit Endian(bool bigEndian) : m_big(bigEndian) {}

  [[nodiscard]] std::uint16_t u16(std::string_view bytes, std::size_t at) const {
    const auto b0 = static_cast<unsigned char>(bytes[at]);
    const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
    // The bytes 01 02 give 258 in big-endian order and 513 in little-endian order.
    return static_cast<std::uint16_t>(m_big ? (b0 << 8U) | b1 : (b1 << 8U) | b0);
  }
  [[nodiscard]] std::uint32_t u32(std::string_view bytes, std::size_t at) const {
    const std::uint32_t first = u16(bytes, at);
    const std::uint32_t second = u16(bytes, at + 2);
    return m_big ? (first << 16U) | second : (second << 16U) | first;
  }

private:
  bool m_big;
};

struct Entry {
  std::uint16_t tag;
  TiffType type;
  std::uint32_t count;
  // The four bytes of the value field, as they stand in the file.
  std::string_view field;
};

// The first value of a one-number entry; none for other types or no value.
std::optional<std::int64_t> numberOf(const Entry& entry, const Endian& endian) {
  if (entry.count < 1)
    return std::nullopt;
  // A 16-bit value fills the first two bytes of the field in either byte order, so it is read at 0
  // like a 32-bit one. The signed cases cast to the narrow type first to restore the sign: FF FF
  // becomes -1, not 65535.
  switch (entry.type) {
  case TiffType::shortValue:
    return endian.u16(entry.field, 0);
  case TiffType::longValue:
    return endian.u32(entry.field, 0);
  case TiffType::signedShort:
    return static_cast<std::int16_t>(endian.u16(entry.field, 0));
  case TiffType::signedLong:
    return static_cast<std::int32_t>(endian.u32(entry.field, 0));
  default:
    return std::nullopt;
  }
}

std::optional<XmpTagPlace> xmpPlace(const Entry& entry, const Endian& endian, std::uint64_t start,
                                    std::uint64_t length) {
  if (entry.type != TiffType::byte && entry.type != TiffType::undefined)
    return std::nullopt;
  // A packet is far longer than the four bytes a value field holds in place.
  if (entry.count <= 4 || entry.count > kMostXmpBytes)
    return std::nullopt;
  const std::uint64_t offset = endian.u32(entry.field, 0);
  // The offset is tested first so that the subtraction cannot wrap. With a length of 100 and an
  // offset of 90, a count of 20 is refused because only 10 bytes remain.
  if (offset > length || entry.count > length - offset)
    return std::nullopt;
  // File offsets count from the start of the TIFF structure; adding start turns them into source
  // offsets.
  return XmpTagPlace{start + offset, entry.count};
}

} // namespace

std::expected<TiffDirectory, Error> readTiffDirectory(ByteSource& source, std::uint64_t start,
                                                      std::uint64_t length) {
  if (length < 8)
    return std::unexpected(corruptFileError());
  const auto header = source.read(start, 8);
  if (!header)
    return std::unexpected(source.lastError());
  const std::string_view order = std::string_view(*header).substr(0, 2);
  if (order != "II" && order != "MM")
    return std::unexpected(corruptFileError());
  const Endian endian(order == "MM");
  if (endian.u16(*header, 2) != 42)
    return std::unexpected(corruptFileError());
  const std::uint64_t directory = endian.u32(*header, 4);
  // The directory may not overlap the 8-byte header and must leave room for its two-byte count.
  if (directory < 8 || directory > length - 2)
    return std::unexpected(corruptFileError());
  const auto countBytes = source.read(start + directory, 2);
  if (!countBytes)
    return std::unexpected(source.lastError());
  const std::size_t count = endian.u16(*countBytes, 0);
  // With a length of 100 and a directory at 8, 90 bytes remain after the count: 7 entries (84
  // bytes) fit, 8 (96 bytes) do not.
  if (count > kMostEntries || count * kEntrySize > length - directory - 2)
    return std::unexpected(corruptFileError());
  const auto entries = source.read(start + directory + 2, count * kEntrySize);
  if (!entries)
    return std::unexpected(source.lastError());

  TiffDirectory found;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view bytes = std::string_view(*entries).substr(i * kEntrySize, kEntrySize);
    const Entry entry{endian.u16(bytes, 0), static_cast<TiffType>(endian.u16(bytes, 2)),
                      endian.u32(bytes, 4), bytes.substr(8, 4)};
    // A rating tag without a usable number leaves its slot empty, so a later duplicate can still
    // fill it. For the XMP tag the first entry decides, readable or not.
    if (entry.tag == kRatingTag && !found.ratingTags.rating)
      found.ratingTags.rating = numberOf(entry, endian);
    else if (entry.tag == kRatingPercentTag && !found.ratingTags.ratingPercent)
      found.ratingTags.ratingPercent = numberOf(entry, endian);
    else if (entry.tag == kXmpTag && !found.xmpPacket && !found.xmpPacketUnreadable) {
      found.xmpPacket = xmpPlace(entry, endian, start, length);
      found.xmpPacketUnreadable = !found.xmpPacket;
    }
  }
  return found;
}

} // namespace quillmere
