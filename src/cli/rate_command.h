#pragma once

#include <span>
#include <string_view>

namespace quillmere::cli {

/// One line for the command overview of --help.
inline constexpr std::string_view kRateSummary =
    "rate --rating N [--json] SELECTS_FOLDER RAW_FOLDER   match, then rate the matched RAWs";

/// `rate --rating N [--json] SELECTS_FOLDER RAW_FOLDER`: matches, writes the
/// rating into every matched RAW file's sidecar and prints the summary.
/// Returns kExitFailure when any file failed, kExitUsage (touching nothing)
/// for bad arguments or a rating outside 1 to 5.
[[nodiscard]] int runRateCommand(std::span<const std::string_view> arguments);

} // namespace quillmere::cli
