/*
 * Encodes batches of sidecar changes as an append-only binary journal and decodes them again. A
 * journal is a fixed header followed by blocks, each framed by a mark, a body length and a
 * checksum. UndoJournal writes the header on creation and appends one block per non-empty record
 * call, while readUndoJournal loads the bytes and parses them block by block. Writer and reader
 * share no format description, so the order of fields in undoJournalBlock and readChange must
 * change together, along with kVersion.
 */
#include "core/sidecar/undo_journal.h"

#include "core/platform/file_system.h"
#include "core/sidecar/sidecar_error.h"

#include <array>
#include <cstdint>
#include <optional>

namespace quillmere {

namespace {

constexpr std::string_view kMagic = "QUILLMERE UNDO\n";
// Part of the header that parsing compares byte for byte, so a journal with another version is
// refused as damaged.
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kBlockMark = 0x4B4C4251; // "QBLK" read little-endian
constexpr std::uint8_t kReplaced = 0;
constexpr std::uint8_t kCreated = 1;
// Mark, body length; the CRC follows the body.
constexpr std::size_t kBlockHead = 4 + 8;
constexpr std::size_t kBlockTail = 4;
constexpr std::size_t kMostPathBytes = 4096;

// Entry n is the checksum state left after shifting the byte n out bit by bit, which lets crc32
// take a whole byte per step.
constexpr std::array<std::uint32_t, 256> crcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
    table[n] = c;
  }
  return table;
}

std::uint32_t crc32(std::string_view bytes) {
  static constexpr auto kTable = crcTable();
  std::uint32_t c = 0xFFFFFFFFU;
  for (const char byte : bytes)
    c = kTable[(c ^ static_cast<std::uint8_t>(byte)) & 0xFFU] ^ (c >> 8U);
  return c ^ 0xFFFFFFFFU;
}

// Lowest byte first whatever the host's byte order: a 32-bit 1 becomes 01 00 00 00. Number sets
// the width on disk, so callers name it where the argument's own type could differ.
template <typename Number> void putNumber(std::string& out, Number value) {
  for (std::size_t i = 0; i < sizeof(Number); ++i)
    out += static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFFU);
}

void putBytes(std::string& out, std::string_view bytes) {
  putNumber<std::uint64_t>(out, bytes.size());
  out += bytes;
}

Error damaged() { return Error(SidecarErrc::damagedUndoFile); }

// Reads from the front of a span of bytes; every read checks what is left.
class Reader {
public:
  explicit Reader(std::string_view bytes) : m_rest(bytes) {}

  // A failed read consumes nothing. Each char goes through uint8_t first, since a negative one
  // would otherwise spread its sign over the higher bytes.
  template <typename Number> std::optional<Number> number() {
    if (m_rest.size() < sizeof(Number))
      return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(Number); ++i)
      value |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(m_rest[i])) << (8 * i);
    m_rest.remove_prefix(sizeof(Number));
    return static_cast<Number>(value);
  }

  // The view points into the caller's buffer and lives only as long as that does. A count of 0
  // gives an empty view, not none.
  std::optional<std::string_view> bytes(std::uint64_t count) {
    if (count > m_rest.size())
      return std::nullopt;
    const std::string_view taken = m_rest.substr(0, count);
    m_rest.remove_prefix(count);
    return taken;
  }

  std::optional<std::string_view> sized() {
    const auto size = number<std::uint64_t>();
    return size ? bytes(*size) : std::nullopt;
  }

  [[nodiscard]] std::size_t left() const { return m_rest.size(); }

private:
  std::string_view m_rest;
};

// An absolute path of plain names: nothing that could step elsewhere than it says.
std::optional<FileURL> plainPath(std::string_view text) {
  if (text.empty() || text.size() > kMostPathBytes || text.front() != '/' ||
      text.find('\0') != std::string_view::npos || text.ends_with('/'))
    return std::nullopt;
  // For "/a/b" the parts are "a" (start 1, end 2) and "b" (start 3, end 4); start then becomes 5,
  // past the size, and ends the loop. A doubled slash shows up as an empty part.
  for (std::size_t start = 1; start <= text.size();) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part == "." || part == "..")
      return std::nullopt;
    start = end + 1;
  }
  return FileURL::fromPath(std::string(text));
}

std::optional<SidecarChange> readChange(Reader& reader) {
  const auto kind = reader.number<std::uint8_t>();
  if (!kind || (*kind != kReplaced && *kind != kCreated))
    return std::nullopt;
  const auto raw = reader.sized();
  const auto sidecar = reader.sized();
  if (!raw || !sidecar)
    return std::nullopt;
  auto rawFile = plainPath(*raw);
  auto sidecarFile = plainPath(*sidecar);
  if (!rawFile || !sidecarFile)
    return std::nullopt;
  // None means the sidecar was created, while an empty string means an empty file was replaced;
  // the two must stay distinct.
  std::optional<std::string> oldBytes;
  if (*kind == kReplaced) {
    const auto old = reader.sized();
    if (!old)
      return std::nullopt;
    oldBytes = std::string(*old);
  }
  const auto newBytes = reader.sized();
  if (!newBytes)
    return std::nullopt;
  return SidecarChange{.rawFile = std::move(*rawFile),
                       .sidecar = std::move(*sidecarFile),
                       .oldBytes = std::move(oldBytes),
                       .newBytes = std::string(*newBytes)};
}

// Changes read before a failure stay in out, so the caller must discard it on error.
std::expected<void, Error> readBlockBody(std::string_view body, std::vector<SidecarChange>& out) {
  Reader reader(body);
  const auto count = reader.number<std::uint64_t>();
  // Each change takes more than 17 bytes, which bounds a count that lies.
  if (!count || *count > body.size() / 17)
    return std::unexpected(damaged());
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto change = readChange(reader);
    if (!change)
      return std::unexpected(damaged());
    out.push_back(std::move(*change));
  }
  if (reader.left() != 0)
    return std::unexpected(damaged());
  return {};
}

} // namespace

std::string undoJournalHeader() {
  std::string header(kMagic);
  putNumber(header, kVersion);
  return header;
}

// One created change with two 4-byte paths and 1 new byte has a body of 8 + 1 + 12 + 12 + 9 = 42
// bytes, making a block of 12 + 42 + 4 = 58.
std::string undoJournalBlock(std::span<const SidecarChange> changes) {
  std::string body;
  putNumber<std::uint64_t>(body, changes.size());
  for (const SidecarChange& change : changes) {
    putNumber<std::uint8_t>(body, change.oldBytes ? kReplaced : kCreated);
    putBytes(body, change.rawFile.path());
    putBytes(body, change.sidecar.path());
    if (change.oldBytes)
      putBytes(body, *change.oldBytes);
    putBytes(body, change.newBytes);
  }
  std::string block;
  block.reserve(kBlockHead + body.size() + kBlockTail);
  putNumber(block, kBlockMark);
  putNumber<std::uint64_t>(block, body.size());
  block += body;
  putNumber(block, crc32(body));
  return block;
}

// A journal holding just its header gives an empty list; a cut-off header is damage.
std::expected<std::vector<SidecarChange>, Error> parseUndoJournal(std::string_view bytes) {
  const std::string header = undoJournalHeader();
  if (!bytes.starts_with(header))
    return std::unexpected(damaged());
  Reader reader(bytes.substr(header.size()));
  std::vector<SidecarChange> changes;
  while (reader.left() > 0) {
    // The run writes a block whole or is stopped while writing it; a block
    // cut short can only be the last, and none of its renames happened.
    if (reader.left() < kBlockHead)
      break;
    const auto mark = reader.number<std::uint32_t>();
    const auto size = reader.number<std::uint64_t>();
    if (*mark != kBlockMark)
      return std::unexpected(damaged());
    // The size comes from the file and may be huge, so it is compared first and then subtracted;
    // adding kBlockTail to it could wrap around.
    if (*size > reader.left() || reader.left() - *size < kBlockTail)
      break;
    const std::string_view body = *reader.bytes(*size);
    // The checksum is compared before the body is interpreted, and the size check above guarantees
    // its four bytes are there.
    if (*reader.number<std::uint32_t>() != crc32(body))
      return std::unexpected(damaged());
    if (auto read = readBlockBody(body, changes); !read)
      return std::unexpected(read.error());
  }
  return changes;
}

// A read failure keeps its own error, apart from damage. The parsed changes own copies of their
// bytes, so the buffer can go on return.
std::expected<std::vector<SidecarChange>, Error> readUndoJournal(const FileURL& location) {
  auto bytes = readFile(location);
  if (!bytes)
    return std::unexpected(bytes.error());
  return parseUndoJournal(*bytes);
}

std::expected<UndoJournal, Error> UndoJournal::create(const FileURL& location) {
  auto file = JournalFile::create(location, undoJournalHeader());
  if (!file)
    return std::unexpected(file.error());
  return UndoJournal(std::move(*file));
}

// No changes means no block and success without touching the file.
std::expected<void, Error> UndoJournal::record(std::span<const SidecarChange> changes) {
  if (changes.empty())
    return {};
  return m_file.append(undoJournalBlock(changes));
}

// The recorder holds a pointer to this journal, which must neither be moved nor destroyed while
// the recorder is in use.
SidecarChangeRecorder UndoJournal::recorder() {
  return [this](std::span<const SidecarChange> changes) { return record(changes); };
}

} // namespace quillmere
