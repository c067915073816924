#pragma once

#include "core/platform/error.h"
#include "core/platform/file_url.h"
#include "core/platform/journal_file.h"
#include "core/sidecar/sidecar_change.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

/// The undo file of a rating run: a header naming the format and its
/// version, then one block per batch, each written and flushed before the
/// batch's first rename. A block is its length, the changes, and a CRC-32 of
/// them; a block cut short at the end is one the run was stopped while
/// writing, so none of its changes was made.
class UndoJournal {
public:
  /// Creates the undo file at \p location; fails when anything stands there.
  [[nodiscard]] static std::expected<UndoJournal, Error> create(const FileURL& location);

  /// Adds one batch's changes, durable on return.
  [[nodiscard]] std::expected<void, Error> record(std::span<const SidecarChange> changes);

  /// The recorder for a run's control; it records into this journal, which
  /// must outlive the run.
  [[nodiscard]] SidecarChangeRecorder recorder();

private:
  explicit UndoJournal(JournalFile file) : m_file(std::move(file)) {}

  JournalFile m_file;
};

/// The header every undo file starts with.
[[nodiscard]] std::string undoJournalHeader();

/// The block that records \p changes.
[[nodiscard]] std::string undoJournalBlock(std::span<const SidecarChange> changes);

/// The changes an undo file's bytes record, in the order they were made.
/// Read as untrusted input: fails with damagedUndoFile for anything but a
/// header and whole, intact blocks (a last block cut short is left out), and
/// for paths that are not absolute, plain (no "." or ".." parts) and free of
/// NUL bytes. Checks no file.
[[nodiscard]] std::expected<std::vector<SidecarChange>, Error> parseUndoJournal(std::string_view bytes);

/// Reads the undo file at \p location and parses it.
[[nodiscard]] std::expected<std::vector<SidecarChange>, Error>
readUndoJournal(const FileURL& location);

} // namespace quillmere
