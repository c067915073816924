#pragma once

#include "core/workspace/workspace.h"
#include "core/sidecar/rating_run.h"

#include <cstdint>
#include <string>

namespace quillmere {

/// The rating run of the apply button: writes the workspace's selectedRating
/// for each of its matchedRAWs, then sets resultMessage to the summary and
/// raises showResultAlert. Never fails; failures are lines of the summary.
void applyRating(Workspace& workspace, const RatingProgress& progress = {});

/// The end of applyRating, for a run made elsewhere (off the window's thread)
/// over the workspace's matchedRAWs: sets resultMessage to the summary of
/// \p result and raises showResultAlert.
void reportRatingRun(Workspace& workspace, const RatingRunResult& result);

/// The confirmation text for \p rating and \p fileCount files (the plural stays for one).
[[nodiscard]] std::string applyConfirmationMessage(std::int64_t rating, std::int64_t fileCount);

} // namespace quillmere
