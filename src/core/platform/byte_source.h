#pragma once

#include "core/platform/error.h"
#include "core/platform/file_descriptor.h"
#include "core/platform/file_url.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

/// Random reads from a picture's bytes, each checked against the end, and
/// all of them together against a budget, so that a hostile file cannot make
/// a reader read much more than its metadata.
class ByteSource {
public:
  virtual ~ByteSource() = default;

  [[nodiscard]] virtual std::uint64_t size() const = 0;

  /// Exactly \p length bytes from \p offset; none when they reach past the
  /// end, exceed what is left of the budget or cannot be read.
  [[nodiscard]] virtual std::optional<std::string> read(std::uint64_t offset,
                                                        std::size_t length) = 0;

  /// The failure behind the last none from read(): the system's error, or
  /// the corrupt-file error for a read past the end or the budget.
  [[nodiscard]] const Error& lastError() const { return m_lastError; }

protected:
  [[nodiscard]] bool fitsIn(std::uint64_t offset, std::size_t length) const {
    return offset <= size() && length <= size() - offset;
  }
  std::optional<std::string> fail(Error error) {
    m_lastError = std::move(error);
    return std::nullopt;
  }

private:
  Error m_lastError;
};

/// Bytes held in memory, such as a metadata item that a library handed over.
/// A view: \p bytes must outlive the source.
class MemoryByteSource final : public ByteSource {
public:
  explicit MemoryByteSource(std::string_view bytes) : m_bytes(bytes) {}

  [[nodiscard]] std::uint64_t size() const override { return m_bytes.size(); }
  [[nodiscard]] std::optional<std::string> read(std::uint64_t offset, std::size_t length) override;

private:
  std::string_view m_bytes;
};

/// A regular file, read with pread. Its first block is read whole when the
/// file is opened, since every format keeps its header there and JPEG and PNG
/// exports their metadata too: one read serves the common picture. The block
/// is no larger than that, since copying it is most of what a read costs when
/// the file is cached.
class FileByteSource final : public ByteSource {
public:
  /// All the bytes one file may cost beyond its first block.
  static constexpr std::uint64_t kReadBudget = 32U << 20U;
  static constexpr std::size_t kHeadSize = 16U << 10U;

  /// Opens \p location without blocking (a pipe cannot stall the reader).
  /// Fails with the system's error, EISDIR for a folder and EINVAL for
  /// anything else that is not a regular file.
  [[nodiscard]] static std::expected<FileByteSource, Error> open(const FileURL& location);

  [[nodiscard]] std::uint64_t size() const override { return m_size; }
  [[nodiscard]] std::optional<std::string> read(std::uint64_t offset, std::size_t length) override;

  /// The first bytes of the file, up to kHeadSize.
  [[nodiscard]] std::string_view head() const { return {m_headBytes.get(), m_headSize}; }

private:
  FileByteSource(FileDescriptor file, std::uint64_t size) : m_file(std::move(file)), m_size(size) {}

  FileDescriptor m_file;
  std::uint64_t m_size = 0;
  std::uint64_t m_spent = 0;
  // Not cleared before the read that fills it: the copy is the cost here.
  std::unique_ptr<char[]> m_headBytes;
  std::size_t m_headSize = 0;
};

} // namespace quillmere
