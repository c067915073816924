#pragma once

#include <span>
#include <string_view>

namespace quillmere::cli {

/// One line for the command overview of --help.
inline constexpr std::string_view kMatchSummary =
    "match [--json] SELECTS_FOLDER RAW_FOLDER   pair selects with RAW files";

/// `match [--json] SELECTS_FOLDER RAW_FOLDER`: prints the match result.
/// Returns kExitUsage, with a one-line message on stderr, for bad arguments
/// or a folder argument that does not exist or is not a folder.
[[nodiscard]] int runMatchCommand(std::span<const std::string_view> arguments);

} // namespace quillmere::cli
