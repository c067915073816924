#pragma once

#include <span>
#include <string_view>

namespace quillmere::cli {

/// One line for the command overview of --help.
inline constexpr std::string_view kUndoSummary =
    "undo [--json] UNDO_FILE   undo the rating run recorded there";

/// `undo [--json] UNDO_FILE`: gives every sidecar recorded in the undo file
/// its old bytes back where it still holds what the run wrote, and prints the
/// summary. Returns kExitFailure when the file cannot be read, is damaged, or
/// any sidecar failed; kExitUsage for bad arguments.
[[nodiscard]] int runUndoCommand(std::span<const std::string_view> arguments);

} // namespace quillmere::cli
