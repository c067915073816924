#pragma once

#include "core/platform/walk_control.h"

#include <span>
#include <stop_token>
#include <string_view>

namespace quillmere::cli {

/// One line for the command overview of --help.
inline constexpr std::string_view kMatchSummary =
    "match [--json] SELECTS_FOLDER RAW_FOLDER   pair selects with RAW files";

/// `match [--json] SELECTS_FOLDER RAW_FOLDER`: prints the match result.
/// Returns kExitUsage, with a one-line message on stderr, for bad arguments
/// or a folder argument that does not exist or is not a folder.
[[nodiscard]] int runMatchCommand(std::span<const std::string_view> arguments);

class TerminalProgress;

/// The control of a match run from the command line: stopped by \p stop, and
/// showing "Looking through N files…" on \p progress when that is active.
[[nodiscard]] WalkControl walkControl(std::stop_token stop, TerminalProgress& progress);

} // namespace quillmere::cli
