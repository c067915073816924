#pragma once

#include "cli/arguments.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "core/platform/confinement.h"
#include "core/platform/file_url.h"

#include <optional>
#include "core/sidecar/rating_run.h"
#include "core/workspace/workspace.h"

#include <cstdint>

namespace quillmere::cli {

/// What `match` and `rate` share once their arguments are read: a workspace
/// with both folders chosen, SIGINT and SIGTERM turned into a stop request, a
/// progress line on stderr when that is a terminal, and the workspace's own
/// match and rating run. Construct it before any thread starts: it confines
/// the whole process to the two folders (see confineCurrentThread) before it
/// starts one of its own (see StopSignals).
class FolderCommand {
public:
  /// \p journal, when given, is the one file outside the two folders the
  /// process may still write: the undo file of the run.
  explicit FolderCommand(FolderOperands folders, std::optional<FileURL> journal = std::nullopt);

  /// Matches the two folders into the workspace, showing "Looking through N
  /// files…", and, with \p readSelectRatings, reads the matched selects' own
  /// ratings and turns the choice to use them on. False, with the workspace as
  /// it was, when a signal stopped the walk.
  [[nodiscard]] bool match(bool readSelectRatings = false);

  /// Chooses \p rating and runs the workspace's rating run over its matched RAW
  /// files, showing "Rating D of T…", and reports it to the workspace. A signal
  /// stops it once the batch in flight is written.
  /// \p recordChanges, when set, is told what each batch is about to change.
  RatingRunResult rate(std::int64_t rating, const SidecarChangeRecorder& recordChanges = {});

  /// Chooses \p rating and previews the run that rate would make, writing
  /// nothing and leaving the workspace's result as it was.
  RatingPreview preview(std::int64_t rating);

  /// Ends the progress line and the signal handling. Returns the signal that
  /// asked for a stop, or 0 when none did.
  int finish();

  [[nodiscard]] const Workspace& workspace() const { return m_workspace; }
  /// How the process came out of its confinement.
  [[nodiscard]] const Confinement& confinement() const { return m_confinement; }

private:
  Workspace m_workspace;
  // Before the signals: their listening thread must start confined.
  Confinement m_confinement;
  StopSignals m_signals;
  TerminalProgress m_progress;
};

} // namespace quillmere::cli
